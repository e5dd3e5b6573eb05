# Sourced by the scripts that fetch Debian source packages (windows-codecs, dlib-data): a private
# apt configuration whose deb-src entries are derived from this machine's apt sources, so that
# the system's own apt setup is never changed.
#
# debian_source_setup APT_DIR LOG
#   Makes APT_DIR/{lists,cache,sources.list,sources.list.d}, sets the array apt_options that
#   points apt-get and apt-cache there, and reads the source package lists (apt-get update, its
#   output in LOG). Returns 0 even when some lists could not be read; it says so on stderr.
debian_source_setup() {
  local apt_dir=$1 log=$2 f
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  : >"$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list \
      >>"$apt_dir/sources.list"
  fi
  rm -f "$apt_dir/sources.list.d/"*
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  )
  if [ "$(id -u)" -eq 0 ]; then
    # apt's download user cannot write into a private folder owned by root
    apt_options+=(-o "APT::Sandbox::User=root")
  fi
  if ! apt-get -q "${apt_options[@]}" update >"$log" 2>&1; then
    echo "$(basename "$0"): some source lists could not be read (see $log)" >&2
  fi
}
