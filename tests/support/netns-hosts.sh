#!/bin/sh
# Three stand-in hosts for the several-machine tests, made of network namespaces (needs root):
#
#   netns-hosts.sh up TAG MAP TMPBASE   makes namespaces TAGh1 .. TAGh3 and writes MAP, one line
#                                       "address namespace tmpdir" per host
#   netns-hosts.sh down TAG             ends what still runs in them and removes them
#   netns-hosts.sh guard TAG            waits until its standard input closes, then does "down":
#                                       the caller holds the other end of that pipe, so the hosts
#                                       go away whichever way the caller ends, killed ones included
#
# Each host has loopback up and one end of a veth pair holding a link-local address
# (169.254.10.N/16); the other ends are joined by one bridge, which lives in a namespace of its own
# (TAGsw) so that the host's own interfaces, routes and firewall are never touched. Every name
# carries TAG (the caller puts its process id in it), so two runs never meet; the addresses may
# repeat between runs because each run's network is closed off. Interface names stay within the
# kernel's 15 characters while TAG has at most 10.
set -eu
PATH=$PATH:/usr/sbin:/sbin

hosts="1 2 3"

down() {
  tag=$1
  for ns in "${tag}h1" "${tag}h2" "${tag}h3" "${tag}sw"; do
    [ -e "/run/netns/$ns" ] || continue
    # Daemons or models left behind by a run that was cut short; they belong to this run alone.
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    if [ -n "$pids" ]; then
      # shellcheck disable=SC2086 # one word per process id
      kill -KILL $pids 2>/dev/null || true
    fi
    ip netns delete "$ns" 2>/dev/null || true
  done
}

up() {
  tag=$1 map=$2 tmpbase=$3
  # Whatever stands half-made when a step fails is removed again.
  trap 'down "$tag"' EXIT
  trap 'exit 1' HUP INT TERM
  sw="${tag}sw"
  br="br${tag}"
  ip netns add "$sw"
  ip -n "$sw" link set lo up
  ip -n "$sw" link add "$br" type bridge
  ip -n "$sw" link set "$br" up
  : > "$map"
  for i in $hosts; do
    ns="${tag}h$i"
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    ip -n "$sw" link add "vp${tag}$i" type veth peer name "ve${tag}$i" netns "$ns"
    ip -n "$sw" link set "vp${tag}$i" master "$br"
    ip -n "$sw" link set "vp${tag}$i" up
    ip -n "$ns" addr add "169.254.10.$i/16" dev "ve${tag}$i"
    ip -n "$ns" link set "ve${tag}$i" up
    mkdir -p "$tmpbase/h$i"
    echo "169.254.10.$i $ns $tmpbase/h$i" >> "$map"
  done
  trap - EXIT HUP INT TERM
}

case "${1:-}" in
  up)
    [ $# -eq 4 ] || { echo "usage: $0 up TAG MAP TMPBASE" >&2; exit 2; }
    up "$2" "$3" "$4"
    ;;
  down)
    [ $# -eq 2 ] || { echo "usage: $0 down TAG" >&2; exit 2; }
    down "$2"
    ;;
  guard)
    [ $# -eq 2 ] || { echo "usage: $0 guard TAG" >&2; exit 2; }
    trap 'down "$2"' EXIT
    trap 'exit 1' HUP INT TERM
    cat > /dev/null || true
    ;;
  *)
    echo "usage: $0 up TAG MAP TMPBASE | down TAG | guard TAG" >&2
    exit 2
    ;;
esac
