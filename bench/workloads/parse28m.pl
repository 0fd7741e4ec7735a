use strict;
my $n = $ARGV[0] // 2800000;
my @kinds = qw(beta gamma delta epsilon zeta);
my @rec;
for my $j (1 .. 1000) {
    $rec[$j] = "key$j=v" . ($j * 7) . ";alpha$j $kinds[$j % 5] rest of record $j";
}
my ($total, $betas, $j) = (0, 0, 0);
for my $i (1 .. $n) {
    $j++;
    $j = 1 if $j > 1000;
    my ($key, $value, $w1, $w2, $rest) = $rec[$j] =~ /^([^=]*)=([^;]*);(\S*) (\S*) (.*)$/;
    $total += length($key) + length($value) + length($w1) + length($rest);
    $betas++ if $w2 eq 'beta';
}
print "$total $betas\n";
