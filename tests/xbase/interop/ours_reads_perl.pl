#!/usr/bin/perl
# A dBASE III table with DBT memos written by Perl XBase, read by our engine:
# `vyn-dbf info`, `order` and `check`, every value through our dump; then our
# engine adds a CDX tag and edits the table (memos included), and Perl XBase
# reads the changes.
# Arguments: vyn-dbf, vyn-xbase-interop, work folder.
use strict;
use warnings;
use utf8;
use File::Path qw(make_path);
use Encode qw(encode decode);

my ($vyndbf, $tool, $work) = @ARGV;
eval { require XBase; 1 } or do {
    print "Perl XBase (libdbd-xbase-perl) missing: skipped\n";
    exit 77;
};
make_path($work);
unlink glob("$work/PERL.*");
binmode STDOUT, ':encoding(UTF-8)';
my @faults;
sub fault { push @faults, join('', @_); }

sub run {
    my @cmd = @_;
    open(my $fh, '-|', @cmd) or die "cannot run @cmd: $!";
    local $/;
    my $out = <$fh>;
    close($fh) or fault("@cmd[1..$#cmd]: exit $?");
    return $out // '';
}

# deleted, NAME, QTY, DAY, OK, NOTE
my @records = (
    [0, '철근 가공 조립', -12.5, '20240131', 1, "현장 반입\n검수 완료 " x 60],
    [1, '삭제된 항목', 3, '', 0, ''],
    [0, 'Form 거푸집', 0, '19991231', undef, 'short'],
    [1, '가설 울타리', 99999.99, '20000229', 1, '지운 레코드의 메모'],
    [0, '도장 2회', 42.25, '20261212', 0, '漢字 메모'],
);
my $path = "$work/PERL";
my $t = XBase->create(name => $path, field_names => [qw(NAME QTY DAY OK NOTE)],
                      field_types => [qw(C N D L M)], field_lengths => [20, 10, 8, 1, 10],
                      field_decimals => [0, 2, 0, 0, 0]) or die XBase->errstr;
for my $n (0 .. $#records) {
    my ($del, $name, $qty, $day, $ok, $note) = @{ $records[$n] };
    $t->set_record($n, encode('cp949', $name), $qty, $day eq '' ? undef : $day, $ok,
                   encode('cp949', $note)) or die $t->errstr;
    $t->delete_record($n) if $del;
}
$t->close;

my $dbf = "$path.dbf";
my $info = run($vyndbf, 'info', $dbf);
for ('records 5', 'fields 5', 'NAME       C  20  0', 'QTY        N  10  2', 'DAY        D   8  0',
     'OK         L   1  0', 'NOTE       M  10  0') {
    fault("vyn-dbf info lacks '$_':\n$info") unless index($info, $_) >= 0;
}
fault('vyn-dbf check') unless run($vyndbf, 'check', $dbf) eq "OK\n";
fault('natural order') unless run($vyndbf, 'order', $dbf) eq join('', map { "$_\n" } 1 .. 5);

my @ours = split /\n/, run($tool, 'dump', $dbf);
fault(scalar(@ours), " records in our dump") unless @ours == @records;
for my $n (0 .. $#ours) {
    my ($recno, $odel, $oname, $oqty, $oday, $ook, $onote) = split /\t/, $ours[$n], -1;
    my ($del, $name, $qty, $day, $ok, $note) = @{ $records[$n] };
    my $okt = !defined $ok ? '?' : $ok ? 'T' : 'F';
    fault("#$recno deleted $odel") if $odel != $del;
    fault("#$recno NAME") if decode('cp949', pack('H*', $oname)) ne $name;
    fault("#$recno QTY $oqty, written $qty") if $oqty != $qty;
    fault("#$recno DAY '$oday', written '$day'") if $oday ne $day;
    fault("#$recno OK $ook, written $okt") if $ook ne $okt;
    fault("#$recno NOTE '", decode('cp949', pack('H*', $onote)), "'")
        if decode('cp949', pack('H*', $onote)) ne $note;
}

# Our engine indexes and edits the table; Perl XBase reads the result.
run($tool, 'tag', $dbf, 'NAME', 'NAME');
run($tool, 'edit', $dbf, encode('UTF-8', '추가 항목'), encode('UTF-8', '수정된 메모 '));
fault('vyn-dbf check after our edit') unless run($vyndbf, 'check', $dbf) eq "OK\n";
my @expect = map { [@$_[0, 1, 5]] } @records;
$expect[0] = [0, $records[0][1], '수정된 메모 ' x 40];
$expect[1][0] = 0;
push @expect, [0, '추가 항목', '수정된 메모 '];
$t = XBase->new(name => $dbf) or die XBase->errstr;
fault('Perl reads ', $t->last_record + 1, ' records after our edit') if $t->last_record + 1 != @expect;
for my $n (0 .. $#expect) {
    my ($del, $name, undef, undef, undef, $note) = $t->get_record($n);
    $name =~ s/ +$//;
    my @got = ($del ? 1 : 0, decode('cp949', $name), decode('cp949', $note // ''));
    fault("#", $n + 1, " after our edit: (@got), expected (@{ $expect[$n] })")
        unless "@got" eq "@{ $expect[$n] }";
}

if (@faults) {
    print "FAULT: $_\n" for @faults;
    exit 1;
}
print "OK: our engine reads, indexes and edits a table Perl XBase wrote\n";
