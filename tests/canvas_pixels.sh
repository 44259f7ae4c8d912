# pixel_of FILE X Y: canvas pixel (x, y) of an image program, digit 201x + y of the DATA lines
# after the size line. Sourced by the test libraries.
pixel_of() {
    awk -v x="$2" -v y="$3" 'NR > 15 { sub(/\r$/, ""); digits = digits substr($0, 6) }
        END { print substr(digits, 201 * x + y + 1, 1) }' "$1"
}
