// The test scene's frame drawn by SFML as its users draw a pixel-art game: a render texture of
// the logical size cleared, its outline and the five overlay lines (sf::Text, set again only
// when a line changes) drawn into it, the texture copied to the window scaled by the zoom; paced
// by setFramerateLimit, vsync off. Runs until the window is closed or the process is ended; the
// paced comparison times its swaps from outside (swap_clock.cpp).
//
//   tolvar_bench_sfml W H FONT SIZE ZOOM FPS
//   tolvar_bench_sfml --version

#include <SFML/Config.hpp>
#include <SFML/Graphics.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void setLine(sf::Text& text, const std::string& s) {
    if (text.getString() != s) {
        text.setString(s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("SFML %d.%d.%d\n", SFML_VERSION_MAJOR, SFML_VERSION_MINOR, SFML_VERSION_PATCH);
        return 0;
    }
    if (argc != 7) {
        std::fprintf(stderr, "usage: tolvar_bench_sfml W H FONT SIZE ZOOM FPS\n");
        return 2;
    }
    const auto w = static_cast<unsigned>(std::atoi(argv[1]));
    const auto h = static_cast<unsigned>(std::atoi(argv[2]));
    const auto size = static_cast<unsigned>(std::atoi(argv[4]));
    const auto zoom = static_cast<unsigned>(std::atoi(argv[5]));
    sf::RenderWindow window(sf::VideoMode(w * zoom, h * zoom), "tolvar_bench_sfml",
                            sf::Style::Titlebar | sf::Style::Close);
    window.setVerticalSyncEnabled(false);
    window.setFramerateLimit(static_cast<unsigned>(std::atoi(argv[6])));
    sf::RenderTexture target;
    sf::Font font;
    if (!target.create(w, h) || !font.loadFromFile(argv[3])) {
        return 1;
    }
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    sf::RectangleShape outline({fw - 2.0f, fh - 2.0f});
    outline.setPosition(1.0f, 1.0f);
    outline.setFillColor(sf::Color::Transparent);
    outline.setOutlineColor(sf::Color(200, 200, 100));
    outline.setOutlineThickness(1.0f);
    sf::Text lines[5];
    const sf::Color colors[5] = {
        {250, 250, 250}, {0, 250, 250}, {0, 250, 250}, {200, 100, 80}, {200, 100, 180}};
    const sf::Vector2f at[5] = {
        {4.0f, 2.0f}, {4.0f, 16.0f}, {4.0f, 26.0f}, {4.0f, fh - 14.0f}, {180.0f, fh - 14.0f}};
    for (int i = 0; i < 5; ++i) {
        lines[i].setFont(font);
        lines[i].setCharacterSize(size);
        lines[i].setFillColor(colors[i]);
        lines[i].setPosition(at[i]);
    }
    lines[3].setString("<Alt + Enter> FULLSCREEN");
    lines[4].setString("<Alt + 1/2/3/4> WINDOWED");
    sf::Sprite image(target.getTexture());
    image.setScale(static_cast<float>(zoom), static_cast<float>(zoom));
    while (window.isOpen()) {
        sf::Event e;
        while (window.pollEvent(e)) {
            if (e.type == sf::Event::Closed) {
                window.close();
            }
        }
        const sf::Vector2i pos = window.getPosition();
        const sf::Vector2u ws = window.getSize();
        // SFML has no monitor index: the only monitor a window here stands on is the first.
        setLine(lines[0], "<currentMonitor> 0");
        setLine(lines[1], "<Window Pos> " + std::to_string(pos.x) + " , " + std::to_string(pos.y));
        setLine(lines[2], "<Window Size> " + std::to_string(ws.x) + " , " + std::to_string(ws.y));
        target.clear(sf::Color(0, 20, 40));
        target.draw(outline);
        for (const sf::Text& t : lines) {
            target.draw(t);
        }
        target.display();
        window.draw(image, sf::BlendNone);
        window.display();
    }
    return 0;
}
