use strict;
use warnings;
my $n = 2000000;
my $c = 0;
for my $round (1 .. 9) {
    my %flag;
    for (my $i = 2; $i * $i <= $n; $i++) {
        if ($flag{$i} // 1) {
            for (my $j = $i * $i; $j <= $n; $j += $i) { $flag{$j} = 0; }
        }
    }
    $c = 0;
    for my $i (2 .. $n) {
        $c++ if $flag{$i} // 1;
    }
}
print "$c\n";
