// An unknown switch is reported but harmless: the script still runs.
{$FOO bar} PrintLn('runs')
