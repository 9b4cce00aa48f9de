#!/usr/bin/env bash
# Crawl benchmarks: prints figures, passes or fails nothing.
#   bench/run_benchmarks.sh [--setup] <build folder> [disk|http|proxy]
# The build folder holds a Release build made with -DQUILL_BENCHMARKS=ON. --setup first installs
# what the benchmarks read or compare against (the Python 3.11 documentation, wget, GNU time).
#  1. The Python 3.11 documentation from disk: a plain read and minimal tokenizer of its files
#     (the floor), then quillapp's whole run over it: crawl, page build and write.
#  2. Generated sites of 10,000 and 30,000 pages from disk: the same run, for speed and memory;
#     at 10,000 pages also the crawl in the window against the command line (window_crawl_bench,
#     WINDOW_ROUNDS rounds, 3 unless set).
#     Then a generated documentation-like site (make_docs_site.py: 2-30 KB of text a page, about
#     380 MB of HTML at 30,301 pages) at 10,000 and 30,301 pages, and the Python documentation:
#     the floor and quillapp's run taken in turn REPS times (5 unless set), with the medians of
#     wall time, CPU time and peak memory, the median ratios to the floor, and the peak memory
#     against the size of the page written.
#  3. The documentation over a loopback server that delays every answer by 20 ms: quillapp with
#     one connection to the server (one page at a time) and with the default number (pages
#     fetched ahead), against `wget -r` on the same server.
#  4. The 2,000-page generated site over nginx, each answer delayed by 20 ms (nginx's echo
#     module): wget -r, then quillapp with 1, 4 and 16 connections, each time against 1
#     connection's, with the most connections nginx had open at once and the connections it took
#     in all; the pages written with 1, 4 and 16 connections are compared.
#  5. A generated site of 500 pages (ONE_PAGES) over servers that serve fewer connections than the
#     crawl may open, each answer delayed by 20 ms: quillapp with 1, 4, 8 and 16 connections, each
#     time against 1 connection's, and the requests the server had against the pages. The fixture
#     server with one thread serving one kept-alive connection at a time (as Python's plain
#     HTTPServer does) with its listen queue at Python's default (5), at 1, and closing each
#     connection after 3 answers; with a pool of 2 workers each keeping its connection; with one
#     thread answering one request per connection (HTTP/1.0, no length) with a listen queue of 1
#     and 5; the one-connection server at 0.5 s a page over 20 pages; and over a site of 20 pages.
#     A page waits at most 5 s without a byte (TransferTimeout).
#  6. Through a proxy: a generated site of 300 pages over a threaded server answering each request
#     60 ms late (delay_server.py), at 4 connections, directly and with http_proxy naming a
#     tinyproxy on the same machine, in turn PROXY_ROUNDS times (2 unless set): each time, the
#     proxied run against the direct one.
# The last argument runs only the benchmarks from disk (1, 2), over the servers (3, 4, 5, 6) or
# through the proxy (6).
# CRAWL_LIMIT=<seconds> stops a crawl that takes longer (its figures are then left out).
# BEFORE=<build folder> runs every crawl over a server with that build's quillapp as well, right
# after this build's, its figures named with "-before": old and new side by side in one run.
# KEEP_PAGES=<folder> keeps the pages written over nginx there (nginx-<connections>.html, its port
# written as PORT), to compare runs of two builds.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--setup" ]; then
  shift
  SUDO=""; [ "$(id -u)" != 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq python3.11-doc wget time nginx-light tinyproxy \
    libnginx-mod-http-echo >/dev/null
fi
build=${1:?usage: run_benchmarks.sh [--setup] <build folder>}
build=$(cd "$build" && pwd)
only=${2:-}
app=$build/src/app/quillapp
docs=/usr/share/doc/python3.11/html
for tool in /usr/bin/time wget; do
  command -v $tool >/dev/null || { echo "$tool is missing: run with --setup"; exit 1; }
done

apps=$app
[ -n "${BEFORE:-}" ] && apps="$app $(cd "$BEFORE" && pwd)/src/app/quillapp"
# suffix <quillapp>: how the runs of that build are named.
suffix() { [ "$1" = "$app" ] || echo "-before"; }

work=$(mktemp -d)
# Every server started here ends with the run, however it ends.
cleanup() {
  for pid in ${server:-} ${delay:-} ${nginx:-} ${proxy:-}; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# quillapp keeps its settings in the user's folders: give it empty ones.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/run QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# config <name> <start address>: the example configuration, pointed at another site.
config() { sed -e "/^\[SiteToIndex\]/{n;s#.*#$2#}" "$here/../examples/site.qmc" > "$work/$1.qmc"; }
# versus_one <name> <time file of the run with one connection>: the run's time against that one's.
versus_one() {
  awk -v n="$1" -v one="$(cut -d' ' -f1 "$2")" '{ printf "%-10s %6.2f of 1 connection'"'"'s time\n", n, (one > 0 ? $1 / one : 0) }' "$work/$1.time"
}
# crawl <name> <bytes of HTML> [quillapp]: one whole run with its time, speed and peak memory.
crawl() {
  # shellcheck disable=SC2086
  ${CRAWL_LIMIT:+timeout $CRAWL_LIMIT} /usr/bin/time -f "%e %M" -o "$work/$1.time" "${3:-$app}" /O "$work/$1.qmc" /S "$work/$1.html" \
    >"$work/$1.log" 2>&1 \
    || { echo "$1: quillapp failed or was stopped: $(tail -1 "$work/$1.log")"; rm -f "$work/$1.time"; return; }
  read -r secs kb < "$work/$1.time"
  pages=$(sed -n 's/.*[ (]\([0-9]*\) pages indexed.*/\1/p' "$work/$1.log" | head -1)
  awk -v n="$1" -v s="$secs" -v kb="$kb" -v p="$pages" -v b="$2" -v size="$(stat -c %s "$work/$1.html")" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "%-10s %6.2f s  %5d pages  %6.0f pages/s  %6.1f MB/s of HTML  peak %5.0f MB  page %.1f MB  load %s\n",
           n, s, p, p / s, b / 1e6 / s, kb / 1024, size / 1e6, load }'
}
sizeof() { find "$1" -name '*.html' -print0 | du -cb --files0-from=- | tail -1 | cut -f1; }
# versus_floor <name> <folder>: the floor over the folder and the run of <name>.qmc, in turn.
versus_floor() {
  : > "$work/$1.pairs"
  # Each run starts with the page written before on disk: its writing-back is no one's time.
  for _ in $(seq "${REPS:-5}"); do
    sync
    /usr/bin/time -f "%e %U %S %M" -o "$work/floor.time" "$build/bench/read_baseline" "$2" >/dev/null
    sync
    /usr/bin/time -f "%e %U %S %M" -o "$work/$1.time" "$app" /O "$work/$1.qmc" /S "$work/$1.html" >"$work/$1.log" 2>&1 \
      || { echo "$1: quillapp failed: $(tail -1 "$work/$1.log")"; return; }
    echo "$(cat "$work/floor.time") $(cat "$work/$1.time")" >> "$work/$1.pairs"
  done
  awk -v n="$1" -v size="$(stat -c %s "$work/$1.html")" '
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
    { k++; fw[k] = $1; fc[k] = $2 + $3; cw[k] = $5; cc[k] = $6 + $7; peak[k] = $8 / 1024
      rw[k] = $5 / ($1 > 0 ? $1 : 0.01); rc[k] = ($6 + $7) / ($2 + $3 > 0 ? $2 + $3 : 0.01) }
    END {
      printf "%-10s floor %6.2f s wall %6.2f s CPU | run %6.2f s wall %6.2f s CPU | ratio %.2f wall %.2f CPU (medians of %d)\n",
             n, median(fw, k), median(fc, k), median(cw, k), median(cc, k), median(rw, k), median(rc, k), k
      pk = median(peak, k)
      printf "%-10s peak %.0f MB, page %.1f MB: %.2f times the page\n", n, pk, size / 1e6, pk * 1048576 / size }' \
    "$work/$1.pairs"
}

if [ "$only" != http ] && [ "$only" != proxy ]; then
echo "== From disk"
if [ -d "$docs" ]; then
  "$build/bench/read_baseline" "$docs"
  config docs "$docs/index.html"
  crawl docs "$(sizeof "$docs")"
else
  echo "docs: skipped, $docs is absent (apt-get install python3.11-doc, or run with --setup)"
fi
for pages in 10000 30000; do
  /usr/bin/python3 "$here/make_site.py" "$work/gen$pages" $pages
  "$build/bench/read_baseline" "$work/gen$pages"
  config gen$pages "$work/gen$pages/d0/p0.html"
  crawl gen$pages "$(sizeof "$work/gen$pages")"
  # The same configuration crawled in the window (offscreen) against the command line, in turn.
  [ $pages = 10000 ] && "$build/bench/window_crawl_bench" "$app" "$work/gen$pages.qmc" "${WINDOW_ROUNDS:-3}"
  rm -rf "$work/gen$pages"
done
echo "== Against the floor, in turn"
for pages in 10000 30301; do
  /usr/bin/python3 "$here/make_docs_site.py" "$work/docs$pages" $pages
  config docs$pages "$work/docs$pages/index.html"
  versus_floor docs$pages "$work/docs$pages"
  rm -rf "$work/docs$pages"
done
[ -d "$docs" ] && versus_floor docs "$docs"
fi
[ "$only" = disk ] && exit 0
if [ "$only" != proxy ]; then

echo "== Over a loopback server delaying every answer by 20 ms"
if [ -d "$docs" ]; then
  /usr/bin/python3 "$here/delay_server.py" --root "$docs" --delay-ms 20 > "$work/port" &
  delay=$!
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(awk '{print $2}' "$work/port")
  start=$(date +%s.%N)
  wget -r -np -q -P "$work/wget" "http://127.0.0.1:$port/index.html"
  end=$(date +%s.%N)
  wfiles=$(find "$work/wget" -type f | wc -l)
  awk -v s="$start" -v e="$end" -v f="$wfiles" 'BEGIN { printf "%-10s %6.2f s  (%d files fetched)\n", "wget -r", e - s, f }'
  wsecs=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')
  # One connection to the server: one page at a time. Then the default number, fetching ahead.
  mkdir -p "$XDG_CONFIG_HOME/Quillmaze"
  for connections in 1 default; do
    for run in $apps; do
      name=http-$connections$(suffix "$run")
      config $name "http://127.0.0.1:$port/index.html"
      if [ $connections = default ]; then rm -f "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
      else printf '[Options]\nConnectionsPerHost=%s\n' $connections > "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"; fi
      crawl $name "$(sizeof "$docs")" "$run"
      [ -f "$work/$name.time" ] && awk -v n="$name" -v w="$wsecs" '{ printf "%-10s %6.2f of wget -r'"'"'s time\n", n, $1 / w }' "$work/$name.time"
    done
  done
  rm -f "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
  kill "$delay" 2>/dev/null; wait "$delay" 2>/dev/null
  delay=""
else
  echo "HTTP: skipped, $docs is absent (apt-get install python3.11-doc, or run with --setup)"
fi

echo "== The 2,000-page generated site over nginx delaying every answer by 20 ms"
echo_module=/usr/lib/nginx/modules/ngx_http_echo_module.so
if [ -x /usr/sbin/nginx ] && [ -f "$echo_module" ]; then
  /usr/bin/python3 "$here/make_site.py" "$work/ngsite" 2000
  mkdir -p "$work/nginx/tmp"
  # A port free a moment ago.
  ngport=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat > "$work/nginx/nginx.conf" <<CONF
load_module $echo_module;
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
events { worker_connections 1024; }
http {
  types { text/html html; }
  log_format conns '\$connection \$connections_active';
  access_log $work/nginx/access.log conns;
  client_body_temp_path $work/nginx/tmp/body; proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi; uwsgi_temp_path $work/nginx/tmp/uwsgi; scgi_temp_path $work/nginx/tmp/scgi;
  server {
    listen 127.0.0.1:$ngport;
    root $work/ngsite;
    location / { echo_sleep 0.02; echo_exec @file; }
    location @file { }
  }
}
CONF
  /usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
  nginx=$!
  for _ in $(seq 50); do (echo > /dev/tcp/127.0.0.1/$ngport) 2>/dev/null && break; sleep 0.1; done
  start=$(date +%s.%N)
  # The whole site: no depth limit (wget stops at 5 by default), and its links climb to ../dN.
  wget -r -l inf -q -P "$work/ngwget" "http://127.0.0.1:$ngport/d0/p0.html"
  end=$(date +%s.%N)
  wfiles=$(find "$work/ngwget" -type f | wc -l)
  awk -v s="$start" -v e="$end" -v f="$wfiles" 'BEGIN { printf "%-10s %6.2f s  (%d files fetched)\n", "wget -r", e - s, f }'
  wsecs=$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')
  mkdir -p "$XDG_CONFIG_HOME/Quillmaze"
  for connections in 1 4 16; do
    for run in $apps; do
      sfx=$(suffix "$run")
      name=nginx-$connections$sfx
      config $name "http://127.0.0.1:$ngport/d0/p0.html"
      printf '[Options]\nConnectionsPerHost=%s\n' $connections > "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
      : > "$work/nginx/access.log"
      crawl $name "$(sizeof "$work/ngsite")" "$run"
      [ -f "$work/$name.time" ] && awk -v n="$name" -v w="$wsecs" '{ printf "%-10s %6.2f of wget -r'"'"'s time\n", n, $1 / w }' "$work/$name.time"
      [ -f "$work/$name.time" ] && versus_one "$name" "$work/nginx-1$sfx.time"
      awk '$2 > most { most = $2 } { taken[$1] = 1 } END { n = 0; for (c in taken) n++
        printf "           nginx had at most %d connections open at once, took %d in all, for %d requests\n", most, n, NR }' \
        "$work/nginx/access.log"
      [ -n "${KEEP_PAGES:-}" ] && mkdir -p "$KEEP_PAGES" && sed "s/127\.0\.0\.1:$ngport/127.0.0.1:PORT/g" "$work/$name.html" > "$KEEP_PAGES/$name.html"
    done
  done
  rm -f "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
  for run in $apps; do
    sfx=$(suffix "$run")
    for connections in 4 16; do
      cmp -s "$work/nginx-1$sfx.html" "$work/nginx-$connections$sfx.html" \
        && echo "pages written with 1 and $connections connections$sfx: identical" \
        || echo "pages written with 1 and $connections connections$sfx: DIFFER"
    done
  done
  kill "$nginx" 2>/dev/null; wait "$nginx" 2>/dev/null
  nginx=""
else
  echo "nginx: skipped, nginx-light or its echo module is absent (run with --setup)"
fi

echo "== Generated sites over servers serving fewer connections than asked, each answer delayed by 20 ms"
fixture=$here/../tests/indexer/http_fixture_server.py
onepages=${ONE_PAGES:-500}
/usr/bin/python3 "$here/make_site.py" "$work/onesite" "$onepages"
/usr/bin/python3 "$here/make_site.py" "$work/smallsite" 20
mkdir -p "$XDG_CONFIG_HOME/Quillmaze"
# name:site:pages:delay:server arguments
for variant in "queue-5:onesite:$onepages:0.02:--one-connection --listen-queue 5" \
               "queue-1:onesite:$onepages:0.02:--one-connection --listen-queue 1" \
               "close-3:onesite:$onepages:0.02:--one-connection --close-after 3" \
               "workers-2:onesite:$onepages:0.02:--workers 2" \
               "http10-1:onesite:$onepages:0.02:--one-request --listen-queue 1" \
               "http10-5:onesite:$onepages:0.02:--one-request --listen-queue 5" \
               "slow:smallsite:20:0.5:--one-connection" \
               "small:smallsite:20:0.02:--one-connection"; do
  IFS=: read -r kind site pages delay_s args <<< "$variant"
  for connections in 1 4 8 16; do
    for run in $apps; do
      sfx=$(suffix "$run")
      name=one-$kind-$connections$sfx
      rm -f "$work/one.log" "$work/one.port"
      # A server of its own for each run: its log holds that run's requests alone.
      # shellcheck disable=SC2086
      /usr/bin/python3 "$fixture" --root "$work/$site" --log "$work/one.log" --delay-seconds "$delay_s" $args \
        > "$work/one.port" &
      server=$!
      for _ in $(seq 50); do [ -s "$work/one.port" ] && break; sleep 0.1; done
      port=$(awk '{print $2}' "$work/one.port")
      config $name "http://127.0.0.1:$port/d0/p0.html"
      printf '[Options]\nConnectionsPerHost=%s\nTransferTimeout=5\n' $connections > "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
      crawl $name "$(sizeof "$work/$site")" "$run"
      [ -f "$work/$name.time" ] && versus_one "$name" "$work/one-$kind-1$sfx.time"
      asked=$(wc -l < "$work/one.log")
      distinct=$(cut -f1 "$work/one.log" | sort -u | wc -l)
      echo "           $asked requests for $distinct pages of $pages  (load $(cut -d' ' -f1-3 /proc/loadavg))"
      kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
      server=""
    done
  done
done
rm -f "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
fi

echo "== A 300-page site over a threaded server answering in 60 ms, 4 connections, direct and through tinyproxy"
if [ -x /usr/bin/tinyproxy ]; then
  /usr/bin/python3 "$here/make_site.py" "$work/proxysite" 300
  /usr/bin/python3 "$here/delay_server.py" --root "$work/proxysite" --delay-ms 60 > "$work/proxy-origin.port" &
  delay=$!
  for _ in $(seq 50); do [ -s "$work/proxy-origin.port" ] && break; sleep 0.1; done
  port=$(awk '{print $2}' "$work/proxy-origin.port")
  pport=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$work/tinyproxy"
  printf 'Port %s\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\nAllow 127.0.0.1\nLogFile "%s"\nPidFile "%s"\n' \
    "$pport" "$work/tinyproxy/tinyproxy.log" "$work/tinyproxy/tinyproxy.pid" > "$work/tinyproxy/tinyproxy.conf"
  /usr/bin/tinyproxy -d -c "$work/tinyproxy/tinyproxy.conf" > "$work/tinyproxy/out" 2>&1 &
  proxy=$!
  for _ in $(seq 50); do (echo > "/dev/tcp/127.0.0.1/$pport") 2>/dev/null && break; sleep 0.1; done
  mkdir -p "$XDG_CONFIG_HOME/Quillmaze"
  printf '[Options]\nConnectionsPerHost=4\n' > "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
  for round in $(seq "${PROXY_ROUNDS:-2}"); do
    for run in $apps; do
      sfx=$(suffix "$run")
      for way in direct proxied; do
        name=$way-$round$sfx
        config $name "http://127.0.0.1:$port/d0/p0.html"
        if [ $way = proxied ]; then
          http_proxy=http://127.0.0.1:$pport no_proxy= NO_PROXY= crawl $name "$(sizeof "$work/proxysite")" "$run"
        else
          http_proxy= crawl $name "$(sizeof "$work/proxysite")" "$run"
        fi
      done
      [ -f "$work/direct-$round$sfx.time" ] && [ -f "$work/proxied-$round$sfx.time" ] && \
        awk -v n="proxied-$round$sfx" -v d="$(cut -d' ' -f1 "$work/direct-$round$sfx.time")" \
          '{ printf "%-10s %6.2f of the direct run'"'"'s time\n", n, (d > 0 ? $1 / d : 0) }' "$work/proxied-$round$sfx.time"
    done
  done
  rm -f "$XDG_CONFIG_HOME/Quillmaze/Quillmaze.ini"
  kill "$proxy" "$delay" 2>/dev/null; wait "$proxy" "$delay" 2>/dev/null
  proxy=""; delay=""
else
  echo "proxy: skipped, tinyproxy is absent (apt-get install tinyproxy)"
fi
