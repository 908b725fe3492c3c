# Sourced by the stand-ins: appends this run's argv to the file that
# KOVEL_STAND_IN_LOG names, as one record:
#   > program
#   [first argument]
#   []                 (an empty argument)
#   <
# Only shell built-ins are used, so PATH may hold nothing but the stand-ins.
record_argv() {
  [ -n "${KOVEL_STAND_IN_LOG:-}" ] || return 0
  record="> ${0##*/}
"
  for argument in "$@"; do
    record="$record[$argument]
"
  done
  printf '%s<\n' "$record" >>"$KOVEL_STAND_IN_LOG"
}
record_argv "$@"
