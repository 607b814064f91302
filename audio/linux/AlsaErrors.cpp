#include <alsa/asoundlib.h>

#include <cstdarg>

#include "audio/AudioSetup.h"

namespace tolvar {

namespace {
// alsa-lib (1.2.8 on Debian 12) prints every failed lookup of a machine without a sound card to
// standard error, eight lines for one open of its default device; Allegro's ALSA driver
// (5.2.11) sets no handler of its own. The game's own line says that it runs silent
// (tests/package/check.py runs drift with both streams in one log).
void dropError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
               const char* /*fmt*/, ...) {}
}  // namespace

void quietAudioLibraryErrors() { snd_lib_error_set_handler(dropError); }

}  // namespace tolvar
