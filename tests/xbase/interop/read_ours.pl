#!/usr/bin/perl
# Tables written by our engine, read by Perl XBase: every record (deleted
# flag, fields, memo) against our own dump and, for KOREAN, against the
# record list it was written from; every CDX tag walked by XBase::Index
# against `vyn-dbf order`; NTX files our engine writes, walked likewise.
# Arguments: vyn-dbf, vyn-xbase-interop, korean.tsv, work folder.
use strict;
use warnings;
use File::Path qw(make_path);

my ($vyndbf, $tool, $tsv, $work) = @ARGV;
eval { require XBase; require XBase::Index; 1 } or do {
    print "Perl XBase (libdbd-xbase-perl) missing: skipped\n";
    exit 77;
};
use Encode qw(encode decode);

make_path($work);
my @faults;
sub fault { push @faults, join('', @_); }

sub run {
    my @cmd = @_;
    open(my $fh, '-|', @cmd) or die "cannot run @cmd: $!";
    local $/;
    my $out = <$fh>;
    close($fh) or die "@cmd failed: $?\n";
    return $out;
}

run($vyndbf, 'sample', $work, 2000);
run($tool, 'write', $work, $tsv);

# Julian day number of YYYYMMDD: date keys are stored as that number.
sub JulianDay {
    my ($y, $m, $d) = $_[0] =~ /^(\d{4})(\d\d)(\d\d)$/ or return 0;
    my $a = int((14 - $m) / 12);
    $y += 4800 - $a;
    $m += 12 * $a - 3;
    return $d + int((153 * $m + 2) / 5) + 365 * $y + int($y / 4) - int($y / 100) + int($y / 400) - 32045;
}

# One table: Perl's reading against our dump, then every tag.
sub compare_table {
    my ($path) = @_;
    my $t = XBase->new(name => $path) or die XBase->errstr;
    my @types = $t->field_types;
    my @names = $t->field_names;
    my @ours = split /\n/, run($tool, 'dump', $path);
    fault("$path: ", scalar(@ours), " records in our dump, ", $t->last_record + 1, " in Perl's")
        if @ours != $t->last_record + 1;
    for my $n (0 .. $#ours) {
        my ($recno, $del, @tok) = split /\t/, $ours[$n], -1;
        my ($pdel, @val) = $t->get_record($n);
        fault("$path #$recno: deleted $pdel, ours $del") if ($pdel ? 1 : 0) != $del;
        for my $i (0 .. $#types) {
            my ($type, $v, $o) = ($types[$i], $val[$i], $tok[$i]);
            my $same;
            if ($type eq 'N' || $type eq 'F') {
                $same = (!defined $v || $v eq '') ? $o eq '' : ($o ne '' && $v == $o);
            } elsif ($type eq 'L') {
                my $pl = !defined $v ? '?' : $v ? 'T' : 'F';
                $same = $pl eq $o;
                $v = $pl;
            } elsif ($type eq 'D') {
                $v = '' unless defined $v;
                $same = $v eq $o;
            } else {    # C and M: the bytes
                $v = '' unless defined $v;
                $v =~ s/ +$// if $type eq 'C';
                $v = unpack('H*', $v);
                $same = $v eq $o;
            }
            fault("$path #$recno $names[$i]: Perl '$v', ours '$o'") unless $same;
        }
    }
    # Tags: "  N NAME key EXPR [for COND] [descending] [unique] (FILE)"
    my %ftype;
    @ftype{ map { uc } @names } = @types;
    my @tags;
    for (split /\n/, run($vyndbf, 'info', $path)) {
        push @tags, [$1, $2, defined $3, $4] if /^\s+\d+ (\S+) key (.*?)(?: for .*?)?( descending)?(?: unique)? \((\S+)\)$/;
    }
    fault("$path: no tags") unless @tags;
    (my $dir = $path) =~ s{[^/]*$}{};
    for my $tag (@tags) {
        my ($name, $key, $desc, $file) = @$tag;
        # Keys walk alike whatever they decode to; number and date keys are
        # both eight-byte doubles (date decoding would need Time::JulianDay).
        my $ft = $ftype{ uc $key } // 'C';
        my $type = $ft =~ /^[NFD]$/ ? 'N' : 'C';
        my $idx = XBase::Index->new("$dir$file", tag => $name, type => $type);
        if (!$idx) { fault("$path tag $name: ", XBase::Index->errstr); next; }
        $idx->prepare_select;
        my (@walk, $decoded);
        while (my ($k, $recno) = $idx->fetch) {
            push @walk, $recno;
            # A key that is one field: it decodes to that field's value.
            next unless exists $ftype{ uc $key };
            my %rec = $t->get_record_as_hash($recno - 1);
            my $v = $rec{ uc $key };
            my $same = $ft eq 'C' ? do { (my $c = $v) =~ s/ +$//; $k eq $c }
                     : $ft eq 'D' ? $k == JulianDay($v)
                     :              $k == $v;
            fault("$path tag $name record $recno: key '$k', field '$v'") unless $same;
            ++$decoded;
        }
        # A descending tag keeps its keys ascending; the engine walks it backwards.
        @walk = reverse @walk if $desc;
        my @order = split /\n/, run($vyndbf, 'order', $path, $name);
        fault("$path tag $name: XBase::Index walks ", scalar(@walk), " keys (@walk[0..4] ...), vyn-dbf ",
              scalar(@order), " (@order[0..4] ...)") unless "@walk" eq "@order";
        print "$path tag $name: ", scalar(@walk), " keys in the same order, ", $decoded // 0,
            " decoded to their field's value\n";
    }
}

compare_table("$work/SAMPLE.DBF");

# NTX files of the sample's ascending tags, walked by XBase::Index, against
# the CDX tag of the same key (which `vyn-dbf order` uses while the CDX is there).
for (['CODE', 'F_CODE + Str( F_SEQ, 5 )'], ['NAME', 'F_NAME'], ['QTY', 'F_QTY'],
     ['DATE', 'F_DATE'], ['NAMEDATE', 'Upper( F_NAME ) + DToS( F_DATE )'], ['AMT', 'F_AMT']) {
    my ($tag, $key) = @$_;
    my $file = "$work/N_$tag.NTX";
    run($tool, 'ntx', "$work/SAMPLE.DBF", $file, $key);
    my $idx = XBase::Index->new($file, type => "C");
    if (!$idx) { fault("$file: ", XBase::Index->errstr); next; }
    $idx->prepare_select;
    my @walk;
    while (my ($k, $recno) = $idx->fetch) { push @walk, $recno; }
    my @order;
    if ($tag eq 'AMT') {    # no such tag: negative numbers too, by value then record
        my $t = XBase->new(name => "$work/SAMPLE.DBF") or die XBase->errstr;
        my @amt = map { ($t->get_record($_))[5] } 0 .. $t->last_record;
        @order = sort { $amt[$a - 1] <=> $amt[$b - 1] or $a <=> $b } 1 .. @amt;
    } else {
        @order = split /\n/, run($vyndbf, 'order', "$work/SAMPLE.DBF", $tag);
    }
    fault("$file: XBase::Index walks ", scalar(@walk), " keys (@walk[0..4] ...), tag $tag ",
          scalar(@order), " (@order[0..4] ...)") unless "@walk" eq "@order";
    print "$file: ", scalar(@walk), " keys in the expected order ($tag)\n";
}
compare_table("$work/KOREAN.DBF");

# KOREAN against the list it was written from.
open(my $in, '<:encoding(UTF-8)', $tsv) or die "$tsv: $!";
my @list = <$in>;
shift @list;
my $t = XBase->new(name => "$work/KOREAN.DBF") or die XBase->errstr;
my $n = 0;
for my $line (@list) {
    chomp $line;
    next if $line eq '';
    my ($del, $name, $qty, $day, $ok, $note) = split /\t/, $line, -1;
    $note =~ s/\\n/\n/g;
    my ($pdel, $pname, $pqty, $pday, $pok, $pnote) = $t->get_record($n++);
    my $where = "KOREAN #$n";
    fault("$where deleted") if ($pdel ? 1 : 0) != $del;
    fault("$where NAME") if $pname ne encode('cp949', $name);
    fault("$where QTY $pqty, written $qty") if $pqty != $qty;
    fault("$where DAY ", $pday // '', ", written $day") if ($pday // '') ne $day;
    fault("$where OK") if (!defined $pok ? '' : $pok ? 'T' : 'F') ne $ok;
    fault("$where NOTE '", decode('cp949', $pnote // ''), "'") if ($pnote // '') ne encode('cp949', $note);
}
fault("KOREAN: ", $t->last_record + 1, " records, written $n") if $t->last_record + 1 != $n;

if (@faults) {
    binmode STDOUT, ':encoding(UTF-8)';
    print "FAULT: $_\n" for @faults;
    exit 1;
}
print "OK: Perl XBase reads our tables, memos, CDX tags and NTX files\n";
