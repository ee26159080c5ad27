{$I 'inc/missing.pas'}
