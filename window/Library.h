#pragma once

#include <cstdint>

namespace tolvar {

// Allegro's version word, as al_get_allegro_version() gives it.
constexpr std::uint32_t allegroVersion(unsigned major, unsigned minor, unsigned revision,
                                       unsigned release = 0) {
    return (major << 24) | (minor << 16) | (revision << 8) | release;
}

// The glyphs the TrueType add-on renders into a font's cache when the font loads, all in one
// upload of the cache's page: the printable ASCII characters but the space (which has no pixels,
// and which the library's configuration would trim from the value's start), unless the player's
// allegro5.cfg names its own ([ttf] cache_text, kept whatever it holds). Left to the first draw,
// each glyph is an upload of its own, and in WebGL each upload waits on the GPU process.
const char* glyphsToCache(const char* configured);

// The library and the add-ons and input drivers the shell uses, set up in one place before the
// window: the primitives, image, font and TrueType add-ons, the keyboard, the mouse and the
// joysticks. Its owner keeps it until every bitmap, font, display and queue made with it is
// gone.
class Library {
  public:
    Library() = default;
    // The library's own shutdown, which runs the add-ons' and drivers' exit functions latest
    // first: they go in the reverse order of start(). The handler al_init leaves for the
    // process's exit then finds nothing left to do (in the browser it does the shutdown).
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&&) = delete;
    Library& operator=(Library&&) = delete;

    // False, after logging the step that failed. An input driver that cannot be installed is
    // no failure: the window reads no events from it.
    bool start();

  private:
    bool started = false;
};

}  // namespace tolvar
