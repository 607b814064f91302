/*
 * Hands Drift to the library's play and returns its result as the exit status.
 */
#include <tolvar/app/Play.h>

#include "Drift.h"

int main() { return tolvar::play<Drift>(); }
