use strict;
my $n = $ARGV[0] // 4000000;
my $src = 'the quick brown fox jumps over 0123456789 lazy dogs';
my $line = '';
my ($lines, $hits, $total, $last, $k) = (0, 0, 0, '', 0);
for my $i (1 .. $n) {
    $k++;
    $k = 1 if $k > 45;
    $line = $line . substr($src, $k - 1, 6);
    if ($k == 45) {
        (my $t = $line) =~ tr/0123456789/ABCDEFGHIJ/;
        my $p = index($t, 'ABC') + 1;
        $hits++ if $p > 0;
        $total += length($t) + $p + index($t, 'zy d', $p) + 1;
        $last = substr($t, 99, 20);
        $lines++;
        $line = '';
    }
}
print "$lines $hits $total [$last]\n";
