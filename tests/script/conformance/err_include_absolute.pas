{$I '/etc/hostname'}
