"""A derived game that calls init twice (tests/e2e/programs/InitTwice.cpp). Run with --exe
pointing at tolvar_init_twice and --group lifecycle."""

from harness import LOG_END, LOG_START, case, check


@case("lifecycle")
def init_twice(t):
    """Game::init again after a success and after done, and Window::init again: each is
    refused with a line of its own and changes nothing; the program ends with status 0."""
    app = t.app().start()
    rc = app.wait_exit(timeout=20)
    out = app.output
    check(rc == 0, f"exit status {rc}, want 0; output:\n{out}")
    refused = ("> Game::init runs once: the game is already initialised\n"
               "> Window::init runs once, from the constructor\n"
               "> Game::init runs once: the game is already initialised\n")
    check(out == LOG_START + refused + LOG_END, f"output:\n{out}")
