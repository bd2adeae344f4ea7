#!/usr/bin/env bash
# Run benchmark: one run fetching 1 GiB as one file and as 1,000 files of 1 MiB from a local
# nginx over HTTPS, against curl (one process per file) on the same files from the same server.
#   bench/run/bench.sh [BUILD_DIR]      (default: build)
# Prints MiB/s, the ratio to curl and the run's peak RSS next to an empty run's.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
probe=$build/bench/run/bench-run-install
[ -x "$probe" ] || { echo "bench: build $probe first (scripts/build build)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/nolt-bench-run.XXXXXX")
port=$((20000 + RANDOM % 20000))
cleanup() {
  [ -f "$work/nginx/nginx.pid" ] && nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true
  sleep 0.2
  rm -rf "$work"
}
trap cleanup EXIT

echo "== preparing data in $work"
mkdir -p "$work/ca" "$work/site/data/many" "$work/nginx/logs" "$work/nginx/tmp"
(
  cd "$work/ca"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Bench CA" -keyout ca.key -out ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >ext.cnf
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf \
    -out server.pem 2>/dev/null
)
head -c $((1 << 30)) /dev/urandom >"$work/site/data/big.bin"
split -b $((1 << 20)) -d -a 4 "$work/site/data/big.bin" "$work/site/data/many/part-"

base="https://localhost:$port"
manifest() {  # manifest NAME FILE...
  local name=$1; shift
  mkdir -p "$work/site/$name"
  {
    printf '{"version":"bench","baseUrl":"%s/data","files":[' "$base"
    local first=1 f
    for f in "$@"; do
      [ $first = 1 ] || printf ','
      first=0
      printf '{"path":"%s","size":%d}' "$f" "$(stat -c %s "$work/site/data/$f")"
    done
    printf ']}'
  } >"$work/site/$name/version.json"
}
manifest empty
manifest big big.bin
(cd "$work/site/data" && manifest many many/part-*)

cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  server {
    listen 127.0.0.1:$port ssl;
    server_name localhost;
    ssl_certificate $work/ca/server.pem;
    ssl_certificate_key $work/ca/server.key;
    root $work/site;
  }
}
CONF
chmod -R a+rX "$work"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"
for _ in $(seq 50); do
  curl -sf --cacert "$work/ca/ca.pem" "$base/empty/version.json" -o /dev/null && break
  sleep 0.1
done

now() { date +%s.%N; }
ours() {  # ours NAME -> "seconds peak_rss_kib"
  rm -rf "$work/install"
  local line; line=$("$probe" "$work/install" "$base/$1" "$work/ca/ca.pem")
  case $line in *result=ok*) ;; *) echo "bench: run failed: $line" >&2; exit 1 ;; esac
  sed -E 's/seconds=([0-9.]+) .*peak_rss_kib=([0-9]+).*/\1 \2/' <<<"$line"
}
curl_big() {
  rm -rf "$work/curl"; mkdir -p "$work/curl"
  local t0; t0=$(now)
  curl -sf --cacert "$work/ca/ca.pem" -o "$work/curl/big.bin" "$base/data/big.bin"
  awk -v a="$(now)" -v b="$t0" 'BEGIN { printf "%.3f\n", a - b }'
}
curl_many() {
  rm -rf "$work/curl"; mkdir -p "$work/curl"
  local t0; t0=$(now)
  for f in "$work"/site/data/many/part-*; do
    curl -sf --cacert "$work/ca/ca.pem" -o "$work/curl/${f##*/}" "$base/data/many/${f##*/}"
  done
  awk -v a="$(now)" -v b="$t0" 'BEGIN { printf "%.3f\n", a - b }'
}

read -r _ empty_rss < <(ours empty)
mib=1024
report() {  # report LABEL OUR_SECONDS OUR_RSS CURL_SECONDS
  awk -v l="$1" -v s="$2" -v r="$3" -v c="$4" -v e="$empty_rss" -v m=$mib 'BEGIN {
    printf "%-22s run %8.1f MiB/s   curl %8.1f MiB/s   ratio %.2f   peak RSS %6.1f MiB (empty run %.1f MiB, +%.1f MiB)\n",
      l, m / s, m / c, c / s, r / 1024, e / 1024, (r - e) / 1024 }'
}

echo "== 1 GiB as one file"
read -r s r < <(ours big); c=$(curl_big)
report "1 x 1 GiB" "$s" "$r" "$c"
read -r s2 r2 < <(ours big); c2=$(curl_big)
report "1 x 1 GiB (again)" "$s2" "$r2" "$c2"
cmp -s "$work/install/big.bin" "$work/site/data/big.bin" && echo "   installed file matches"

echo "== 1,000 files of 1 MiB"
read -r s r < <(ours many); c=$(curl_many)
report "1000 x 1 MiB" "$s" "$r" "$c"
read -r s2 r2 < <(ours many); c2=$(curl_many)
report "1000 x 1 MiB (again)" "$s2" "$r2" "$c2"
