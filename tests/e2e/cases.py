"""Every end-to-end case, by group; importing this module registers them in this order."""

import cases_startup  # noqa: F401
import cases_window  # noqa: F401
import cases_fullscreen  # noqa: F401
import cases_keys  # noqa: F401
import cases_overlay  # noqa: F401
import cases_monitors  # noqa: F401
import cases_pacing  # noqa: F401
import cases_tiling  # noqa: F401
import cases_soak  # noqa: F401
import cases_ends  # noqa: F401
import cases_example  # noqa: F401
import cases_lifecycle  # noqa: F401
import cases_input  # noqa: F401
import cases_xerrors  # noqa: F401
import cases_release  # noqa: F401
import cases_skiff  # noqa: F401
from harness import CASES  # noqa: F401
