{$I '..\conformance\statements.pas'}
