/*
 * Hands the whole program to play, whose result becomes the exit status.
 */
#include <tolvar/app/Play.h>
#include <tolvar/game/Game.h>

int main() { return tolvar::play<tolvar::Game>(); }
