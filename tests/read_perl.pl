# One of the mail readers of tst_message_round_trip: Perl's Email::MIME with Encode, as
# Debian ships them (libemail-mime-perl).
#
# Usage: perl read_perl.pl FILE...
# Prints one JSON object a line for each message: its Subject, the name and the address of
# From and To, and the body, each as Email::MIME gives it (or an "error").
use strict;
use warnings;
use Email::MIME;
use JSON::PP;

my $json = JSON::PP->new->canonical;
binmode STDOUT;
for my $file (@ARGV) {
    open my $fh, '<:raw', $file or die "$file: $!";
    my $raw = do { local $/; <$fh> };
    close $fh;
    my %read = (file => $file);
    eval {
        my $m = Email::MIME->new($raw);
        $read{subject} = $m->header_str('Subject');
        for my $field ('From', 'To') {
            my ($mailbox) = $m->header_as_obj($field)->addresses;
            $read{lc $field} = {name => $mailbox->phrase // '', address => $mailbox->address};
        }
        $read{body} = $m->body_str;
        1;
    } or $read{error} = "$@";
    print $json->utf8->encode(\%read), "\n";
}
