{$I 'inc/loop.pas'}
