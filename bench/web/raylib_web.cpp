// The frame of bench/raylib_frame.cpp in the browser: the test scene's logical size drawn into a
// render texture and scaled to the canvas by the zoom, one pass per animation frame as raylib's
// web programs run (emscripten_set_main_loop). The font is packed with the program; the sizes
// are those of the repository's config.ini. bench/web/measure.mjs measures it beside tolvar.
#include <emscripten.h>
#include <raylib.h>

// raylib 5.5 registers a content-scale callback that Emscripten 3.1.6's GLFW lacks; a canvas of
// fixed size never changes scale, so the registration does nothing.
extern "C" void* glfwSetWindowContentScaleCallback(void* window, void* callback) {
    static_cast<void>(window);
    static_cast<void>(callback);
    return nullptr;
}

namespace {

constexpr int width = 320;
constexpr int height = 240;
constexpr int zoom = 2;
constexpr int fontSize = 9;

struct Frame {
    Font font{};
    RenderTexture2D target{};
};

Frame frame;

void pass() {
    const float fs = static_cast<float>(fontSize);
    const float bottom = static_cast<float>(height - 14);
    const Vector2 pos = GetWindowPosition();
    BeginTextureMode(frame.target);
    ClearBackground({0, 20, 40, 255});
    DrawRectangleLines(0, 0, width, height, {200, 200, 100, 255});
    DrawTextEx(frame.font, TextFormat("<currentMonitor> %i", GetCurrentMonitor()), {4.0f, 2.0f}, fs,
               0.0f, {250, 250, 250, 255});
    DrawTextEx(frame.font,
               TextFormat("<Window Pos> %i , %i", static_cast<int>(pos.x), static_cast<int>(pos.y)),
               {4.0f, 16.0f}, fs, 0.0f, {0, 250, 250, 255});
    DrawTextEx(frame.font, TextFormat("<Window Size> %i , %i", GetScreenWidth(), GetScreenHeight()),
               {4.0f, 26.0f}, fs, 0.0f, {0, 250, 250, 255});
    DrawTextEx(frame.font, "<Alt + Enter> FULLSCREEN", {4.0f, bottom}, fs, 0.0f,
               {200, 100, 80, 255});
    DrawTextEx(frame.font, "<Alt + 1/2/3/4> WINDOWED", {180.0f, bottom}, fs, 0.0f,
               {200, 100, 180, 255});
    EndTextureMode();
    BeginDrawing();
    // A render texture is upside down in OpenGL: the source height is negative.
    DrawTexturePro(
        frame.target.texture, {0.0f, 0.0f, static_cast<float>(width), -static_cast<float>(height)},
        {0.0f, 0.0f, static_cast<float>(width * zoom), static_cast<float>(height * zoom)},
        {0.0f, 0.0f}, 0.0f, WHITE);
    EndDrawing();
}

}  // namespace

int main() {
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(width * zoom, height * zoom, "raylib_web");
    if (!IsWindowReady()) {
        return 1;
    }
    frame.font = LoadFontEx("/assets/fonts/DejaVuSans.ttf", fontSize, nullptr, 0);
    frame.target = LoadRenderTexture(width, height);
    SetTextureFilter(frame.target.texture, TEXTURE_FILTER_POINT);
    // The browser calls the pass at its refresh rate; main returns and the runtime stays.
    emscripten_set_main_loop(pass, 0, 1);
    return 0;
}
