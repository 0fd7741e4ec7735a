my ($total, $names) = (0, 0);
for my $i (1 .. 500000) {
    my $rec = "id $i name=user$i score: " . ($i % 97) . " end";
    my ($id, $name, $score) = $rec =~ /^\S+ (\S+) [^=]*=(\S+) [^:]*: (\S+)/;
    $total += $score;
    $names++ if length($name) > 8;
}
print "$total $names\n";
