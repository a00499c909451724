# Puts the scale points of the generated LV2 description (dsp.ttl) into their parameter's range.
# The framework's description writer gives a discrete parameter its real range (OverSampling: 0 to 2)
# but writes the scale points at normalised positions (0, 0.5, 1), so a host that shows the names
# puts them on the wrong values. LV2 hosts send and store real values, so the points move: a point
# at normalised v becomes minimum + v * (maximum - minimum). Run once on each freshly written file.
# Usage: awk -v ttl=path/to/dsp.ttl -f Lv2ScalePoints.awk
BEGIN {
    if (ttl == "") {
        print "Lv2ScalePoints.awk: give the file with -v ttl=..." > "/dev/stderr"
        exit 1
    }
    count = 0
    while ((status = getline line < ttl) > 0)
        lines[++count] = line
    close(ttl)
    if (status < 0 || count == 0) {
        print "Lv2ScalePoints.awk: cannot read " ttl > "/dev/stderr"
        exit 1
    }

    minimum = 0
    maximum = 1
    for (i = 1; i <= count; ++i) {
        line = lines[i]
        split(line, words, /[ \t]+/)
        # Each parameter states its range before its scale points.
        if (words[2] == "lv2:minimum")
            minimum = words[3] + 0
        else if (words[2] == "lv2:maximum")
            maximum = words[3] + 0
        else if (words[2] == "rdf:value")
            sub(/rdf:value [^ ;]+/, sprintf("rdf:value %.9g", minimum + (words[3] + 0) * (maximum - minimum)), line)
        print line > ttl
    }
    close(ttl)
}
