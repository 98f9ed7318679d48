#!/usr/bin/env bash
# run-demo.sh PROGRAM: serves the demo site on loopback and runs a test build of the program on it.
set -euo pipefail
program="$1"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"
/usr/bin/python3 "$root/host/tests/site/serve.py" --port 47301 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  /usr/bin/python3 -c 'import socket; socket.create_connection(("127.0.0.1", 47301), 0.2)' 2>/dev/null && break
  sleep 0.1
done
echo "demo: site on http://localhost:47301/"
"$root/scripts/run-program.sh" "$program" "$@"
