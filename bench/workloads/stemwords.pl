use strict;
use warnings;
my $syl = 'babebibobucacecicocudadedidodufafefifofugagegigoguhahehihohujajejijojukakekikokulalelilolumame';
my $x = 1;
my %count;
my ($distinct, $total) = (0, 0);
for my $line (1 .. 250000) {
    my $text = '';
    for my $k (1 .. 8) {
        $x = $x * 937 % 999983;
        $text = $text . ' ' . substr($syl, $x % 47 * 2, 2) . substr($syl, int($x / 47) % 47 * 2, 2)
          . substr($syl, int($x / 2209) % 47 * 2, 2);
    }
    $text = uc $text;
    for my $w (split ' ', $text) {
        $distinct++ unless $count{$w};
        $count{$w}++;
        $total++;
    }
}
my $most = 0;
for (my $a = 0; $a < 94; $a += 2) {
    for (my $b = 0; $b < 94; $b += 2) {
        for (my $c = 0; $c < 94; $c += 2) {
            my $n = $count{uc(substr($syl, $a, 2) . substr($syl, $b, 2) . substr($syl, $c, 2))} // 0;
            $most = $n if $n > $most;
        }
    }
}
print "$total $distinct $most ", ($count{BABABA} // 0), "\n";
