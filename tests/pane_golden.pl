#!/usr/bin/perl
# Compares a rectangle of a tmux pane, glyphs and colours, with the same
# rectangle of a golden screen of the headless tests.
#
#   tmux capture-pane -p -e -N | pane_golden.pl GOLDEN TOP BOTTOM LEFT RIGHT [ROW:COL:LEN]...
#
# GOLDEN is a file of tests/golden (25 rows of glyphs, "--", 25 rows of one
# letter per cell, "--", the legend "A 1F" of the letters). TOP..BOTTOM and
# LEFT..RIGHT count from 1. Each ROW:COL:LEN names cells left out of the
# comparison (values that change from one moment to the next). The pane's
# colours are read back into PC attributes: the SGR colours 30-37 and 40-47
# (with bold for a bright foreground) or 90-97 and 100-107, default colours
# as light grey on black. Prints each differing cell and exits 1 when there is
# one.
use strict;
use warnings;
use utf8;
binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';

my ($golden, $top, $bottom, $left, $right, @masks) = @ARGV;
die "usage: pane_golden.pl GOLDEN TOP BOTTOM LEFT RIGHT [ROW:COL:LEN]...\n"
  unless defined $right;

# The golden screen.
open my $g, '<:encoding(UTF-8)', $golden or die "pane_golden.pl: $golden: $!\n";
my @lines = map { chomp; $_ } <$g>;
close $g;
my @want_text = @lines[0 .. 24];
my @letters = @lines[26 .. 50];
my %legend;
for my $l (@lines[52 .. $#lines]) {
  $legend{$1} = hex $2 if $l =~ /^(\S) ([0-9A-Fa-f]{2})$/;
}

# The pane: glyph and attribute of each cell.
my @ansi_to_pc = (0, 4, 2, 6, 1, 5, 3, 7);
my ($fg, $bg, $bold) = (7, 0, 0);
my (@got_text, @got_attr);
while (my $line = <STDIN>) {
  chomp $line;
  my ($text, @attrs) = ('');
  while ($line =~ /\G(?:\e\[([0-9;]*)m|(.))/gc) {
    if (defined $2) {
      my $f = $fg < 8 && $bold ? $fg | 8 : $fg;
      $text .= $2;
      push @attrs, ($bg << 4) | $f;
      next;
    }
    my @p = split /;/, ($1 eq '' ? '0' : $1);
    while (@p) {
      my $n = shift @p;
      if ($n == 0) { ($fg, $bg, $bold) = (7, 0, 0) }
      elsif ($n == 1) { $bold = 1 }
      elsif ($n == 22) { $bold = 0 }
      elsif ($n >= 30 && $n <= 37) { $fg = $ansi_to_pc[$n - 30] }
      elsif ($n >= 90 && $n <= 97) { $fg = 8 | $ansi_to_pc[$n - 90] }
      elsif ($n == 39) { $fg = 7 }
      elsif ($n >= 40 && $n <= 47) { $bg = $ansi_to_pc[$n - 40] }
      elsif ($n >= 100 && $n <= 107) { $bg = 8 | $ansi_to_pc[$n - 100] }
      elsif ($n == 49) { $bg = 0 }
      elsif (($n == 38 || $n == 48) && @p >= 2 && $p[0] == 5) {
        shift @p;
        my $c = shift @p;
        my $pc = $c < 16 ? ($c & 8) | $ansi_to_pc[$c & 7] : 7;
        if ($n == 38) { $fg = $pc } else { $bg = $pc }
      }
    }
  }
  push @got_text, $text;
  push @got_attr, \@attrs;
}

my %masked;
for my $m (@masks) {
  my ($r, $c, $n) = split /:/, $m;
  $masked{"$r:" . ($c + $_)} = 1 for 0 .. $n - 1;
}

my $differ = 0;
for my $r ($top .. $bottom) {
  for my $c ($left .. $right) {
    next if $masked{"$r:$c"};
    my $want_ch = substr($want_text[$r - 1] // '', $c - 1, 1);
    my $want_at = $legend{substr($letters[$r - 1] // '', $c - 1, 1)} // -1;
    my $got_ch = substr($got_text[$r - 1] // '', $c - 1, 1);
    my $got_at = $got_attr[$r - 1][$c - 1] // -1;
    $want_ch = ' ' if $want_ch eq '';
    $got_ch = ' ' if $got_ch eq '';
    next if $want_ch eq $got_ch && $want_at == $got_at;
    printf "row %d column %d: want '%s' %02X, the pane has '%s' %02X\n", $r, $c, $want_ch,
      $want_at & 0xFF, $got_ch, $got_at & 0xFF;
    $differ = 1;
  }
}
exit $differ;
