#!/bin/sh
# Remote shell for mpirun's daemon launcher (--mca plm_rsh_agent) on the stand-in hosts of
# netns-hosts.sh. Called as ssh would be, "netns-agent.sh HOST COMMAND...", it runs COMMAND with a
# shell inside the namespace that the map named by VORLANE_NETNS_MAP gives for HOST.
#
# The namespaces share one host name and one /tmp, so Open MPI would put the session folders of all
# daemons of a job into one place, where they clash; each daemon gets the folder of its host as
# orte_tmpdir_base instead. (An orte_tmpdir_base given to mpirun would be passed on to every daemon,
# so mpirun itself is given its host's folder as TMPDIR.) Real hosts need nothing of the kind.
set -eu
PATH=$PATH:/usr/sbin:/sbin

[ $# -ge 2 ] || { echo "netns-agent: usage: $0 HOST COMMAND..." >&2; exit 255; }
host=$1
shift
ns=""
tmpdir=""
while read -r address name dir; do
  if [ "$address" = "$host" ]; then
    ns=$name
    tmpdir=$dir
    break
  fi
done < "${VORLANE_NETNS_MAP:?netns-agent: VORLANE_NETNS_MAP is not set}"
[ -n "$ns" ] || { echo "netns-agent: no stand-in host $host in $VORLANE_NETNS_MAP" >&2; exit 255; }

OMPI_MCA_orte_tmpdir_base=$tmpdir
export OMPI_MCA_orte_tmpdir_base
# Like ssh, the words of the command are joined and read by a shell on the host.
exec ip netns exec "$ns" /bin/sh -c "$*"
