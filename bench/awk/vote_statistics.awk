# One pass over a register doing the counting of the voting statistics:
# the last vote (> 0) of every key within an interval, then the sums over
# the keys with a voting right.
#   awk -F '\t' -v keys=KEYFILE -v from=YYYYMMDDHHMM -v to=YYYYMMDDHHMM -f vote_statistics.awk REGISTER
# KEYFILE: one key a line, "name TAB 1|0" (voting right).
BEGIN {
    while ((getline line < keys) > 0) {
        split(line, f, "\t")
        right[f[1]] = f[2]
    }
}
($3 in right) && $4 + 0 > 0 {
    split($1, d, ".")
    split($2, t, ":")
    moment = d[3] * 100000000 + d[2] * 1000000 + d[1] * 10000 + t[1] * 100 + t[2]
    if (moment >= from && moment <= to)
        vote[$3] = $4 + 0
}
END {
    for (k in right) {
        if (!right[k])
            continue
        v = vote[k]
        if (v == 2) yes++
        else if (v == 1) no++
        else novote++
    }
    printf "yes %d no %d novote %d\n", yes, no, novote
}
