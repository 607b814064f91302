#include "window/Process.h"

namespace tolvar {

// The page ends the program; there are no signals and no descriptors to look after.
void preparePlatformProcess() {}

}  // namespace tolvar
