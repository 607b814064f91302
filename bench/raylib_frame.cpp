// The test scene's frame drawn by raylib as its users draw a pixel-art game: a render texture of
// the logical size cleared, its outline and the five overlay lines drawn into it, the texture
// scaled to the window by the zoom; paced by SetTargetFPS. Runs until the window is closed or the
// process is ended; the paced comparison times its swaps from outside (swap_clock.cpp).
//
//   tolvar_bench_raylib W H FONT SIZE ZOOM FPS
//   tolvar_bench_raylib --version

#include <raylib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("raylib %s\n", RAYLIB_VERSION);
        return 0;
    }
    if (argc != 7) {
        std::fprintf(stderr, "usage: tolvar_bench_raylib W H FONT SIZE ZOOM FPS\n");
        return 2;
    }
    const int w = std::atoi(argv[1]);
    const int h = std::atoi(argv[2]);
    const int size = std::atoi(argv[4]);
    const int zoom = std::atoi(argv[5]);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(w * zoom, h * zoom, "tolvar_bench_raylib");
    if (!IsWindowReady()) {
        return 1;
    }
    SetTargetFPS(std::atoi(argv[6]));
    const Font font = LoadFontEx(argv[3], size, nullptr, 0);
    const RenderTexture2D target = LoadRenderTexture(w, h);
    SetTextureFilter(target.texture, TEXTURE_FILTER_POINT);
    const float fs = static_cast<float>(size);
    const float bottom = static_cast<float>(h - 14);
    while (!WindowShouldClose()) {
        const Vector2 pos = GetWindowPosition();
        BeginTextureMode(target);
        ClearBackground({0, 20, 40, 255});
        DrawRectangleLines(0, 0, w, h, {200, 200, 100, 255});
        DrawTextEx(font, TextFormat("<currentMonitor> %i", GetCurrentMonitor()), {4.0f, 2.0f}, fs,
                   0.0f, {250, 250, 250, 255});
        DrawTextEx(
            font,
            TextFormat("<Window Pos> %i , %i", static_cast<int>(pos.x), static_cast<int>(pos.y)),
            {4.0f, 16.0f}, fs, 0.0f, {0, 250, 250, 255});
        DrawTextEx(font, TextFormat("<Window Size> %i , %i", GetScreenWidth(), GetScreenHeight()),
                   {4.0f, 26.0f}, fs, 0.0f, {0, 250, 250, 255});
        DrawTextEx(font, "<Alt + Enter> FULLSCREEN", {4.0f, bottom}, fs, 0.0f, {200, 100, 80, 255});
        DrawTextEx(font, "<Alt + 1/2/3/4> WINDOWED", {180.0f, bottom}, fs, 0.0f,
                   {200, 100, 180, 255});
        EndTextureMode();
        BeginDrawing();
        // A render texture is upside down in OpenGL: the source height is negative.
        DrawTexturePro(target.texture, {0.0f, 0.0f, static_cast<float>(w), -static_cast<float>(h)},
                       {0.0f, 0.0f, static_cast<float>(w * zoom), static_cast<float>(h * zoom)},
                       {0.0f, 0.0f}, 0.0f, WHITE);
        EndDrawing();
    }
    UnloadRenderTexture(target);
    UnloadFont(font);
    CloseWindow();
    return 0;
}
