"""A derived game that calls init twice (tests/e2e/programs/InitTwice.cpp). Run with --exe
pointing at tolvar_init_twice and --group lifecycle."""

from harness import LOG_END, LOG_START, case, check


@case("lifecycle")
def init_twice(t):
    """Game::init again, after a success and after done, releases the window it made before
    making the next (each a frame drawn), so nothing is left behind; the program ends with
    status 0."""
    app = t.app().start()
    rc = app.wait_exit(timeout=20)
    out = app.output
    check(rc == 0, f"exit status {rc}, want 0; output:\n{out}")
    again = "> - Window ! \n> + Window ! \n"
    expected = LOG_START + again + again
    check(out == expected + LOG_END, f"output:\n{out}")
