my $n = 20000000;
my $s = 0;
for my $i (1 .. $n) {
    my $r = $i % 1000;
    $s = $s + $r * $r % 7;
}
print "$s\n";
