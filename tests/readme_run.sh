#!/usr/bin/env bash
# The README's run command, exactly as the README writes it, starts Kavrel:
# its window appears and closes (window_e2e.sh). Needs a display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# The first fenced block after "## Run it", its line that runs run.sh.
command=$(awk '/^## Run it/ { found = 1; next }
               found && /^```/ { if (inside) exit; inside = 1; next }
               inside && /run\.sh/ { print; exit }' README.md)
[ -n "$command" ] || { echo "readme_run.sh: no run command in the README"; exit 1; }
echo "readme_run.sh: $command"
# As a person runs it: without the test settings.
KAVREL_WINDOW_WAIT=1800 exec env -u KAVREL_TESTS bash tests/gui/window_e2e.sh bash -c "$command"
