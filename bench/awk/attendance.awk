# One pass over a register doing the work of the attendance report: the
# range from the first key event on or after the start day to the first key
# event after the finish day, and per key the first and last time of each day.
#   awk -F '\t' -v keys=KEYFILE -v from=YYYYMMDD -v to=YYYYMMDD -f attendance.awk REGISTER
# KEYFILE: one key name a line, in report order.
function day(text,    d) {
    split(text, d, ".")
    return d[3] * 10000 + d[2] * 100 + d[1]
}
function minutes(text,    t) {
    split(text, t, ":")
    return t[1] * 60 + t[2]
}
function flush(k) {
    if (first[k] != "") {
        m = minutes(last[k]) - minutes(first[k])
        out[k] = out[k] sprintf("%-14s%-14s%-14s%d:%02d:00\r\n", cur[k], first[k], last[k], int(m / 60), m % 60)
    }
}
BEGIN {
    while ((getline line < keys) > 0) {
        n++
        name[n] = line
        index_of[toupper(line)] = n
    }
    inrange = 0
}
{
    system_message = index($3, "@ ") > 0
    if (!system_message) {
        dd = day($1)
        if (!inrange) {
            if (dd < from) next
            inrange = 1
        }
        if (dd > to) exit
    } else if (!inrange) next
    u = toupper($3)
    if (u in index_of) {
        k = index_of[u]
        if (cur[k] != $1) {
            flush(k)
            cur[k] = $1
            first[k] = $2
        }
        last[k] = $2
    }
}
END {
    for (k = 1; k <= n; k++) {
        flush(k)
        printf "\r\n%d. %s\r\n%s", k, name[k], out[k]
    }
}
