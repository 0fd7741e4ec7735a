my $n = 200000;
my ($total, $count, $acc) = (0, 0, '');
for my $i (1 .. $n) {
    my $s = 'k' . $i . '-' . ($i * 3);
    $total = $total + length($s);
    $count = $count + 1 if substr($s, 1, 1) eq '7';
    $acc = $acc . substr($s, 0, 4) if $i % 1000 == 0;
}
print "$total $count ", length($acc), " ", substr($acc, 0, 12), "\n";
