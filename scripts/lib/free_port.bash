# free_port: a port on 127.0.0.1 that nothing listens on yet, for a test's own server. It lies
# below the kernel's range of client ports (ip_local_port_range, usually from 32768): a port in
# that range may be held by any client connection of the machine when the server binds it.
free_port() {
  local low=32768 port
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  ((low > 20000)) || { echo "no port range below the kernel's client ports" >&2; return 1; }
  for _ in $(seq 100); do
    # 20000 and up stays clear of the demo's 8443.
    port=$((20000 + RANDOM % (low - 20000)))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
  done
  return 1
}
