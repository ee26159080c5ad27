{$I 'inc/decl.pas'
