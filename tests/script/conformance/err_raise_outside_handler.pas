raise;
