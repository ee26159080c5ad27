// Every routine and member of the host units, called with arguments of the declared types.
// Compiled, never run.
var i, n: Integer; var s, s2, s3, s4: String; var b: Boolean; var f: Float; var d: DateTime;
var sl: TStringList; var st: TStrings; var o: TObject;
var list: TList; var stack: TStack; var queue: TQueue;
var ih: TIntegerHashtable; var sh: TStringHashtable; var h: THashtable;
var ini: TIniFile; var conn: TFTPConnection;
var con: TADOConnection; var ds: TADODataset; var fld: TDBField; var v: Variant;

// MFBasic
MFBasic.Beep; MFBasic.Dec(i); MFBasic.Dec2(i, 2); MFBasic.Inc(i); MFBasic.Inc2(i, 2);
i := MFBasic.GetTickCount; MFBasic.Sleep(0); MFBasic.WriteLn('x');
// MFConnection
b := MFConnection.Connected; s := MFConnection.IPAddress;
// MFDialog
i := MFDialog.SelectStringDialog('t', sl, 0);
// MFFile
b := MFFile.DescCopy('a', 'b'); sl := MFFile.DescListCreate('d'); s := MFFile.DescListRead(sl, 'f');
b := MFFile.DescMove('a', 'b'); s := MFFile.DescRead('f'); b := MFFile.DescWrite('f', 'd');
s := MFFile.OpenDialog('f', 'd', 't', 'e', 'x', 1); sl := MFFile.OpenDialogMulti('f', 'd', 't', 'e', 'x', 1);
s := MFFile.SaveDialog('f', 'd', 't', 'e', 'x', 1); b := MFFile.CDOpen(0); b := MFFile.CDClose(0);
i := MFFile.GetCRC32FromFile('f'); s := MFFile.GetDriveName(3); i := MFFile.GetDriveNum('c:');
b := MFFile.GetDriveReady(3); s := MFFile.GetDriveSerial(3); i := MFFile.GetDriveType(3);
b := MFFile.DirectoryExists('d'); sl := MFFile.DirectoryList('d', True, False); b := MFFile.CopyFile('a', 'b', True);
d := MFFile.FileDate('f', 3); sl := MFFile.FileList('f', True, False, False); i := MFFile.FileSize('f');
s := MFFile.MakePath('c:', 'd', 'n', 'e'); b := MFFile.MoveFile('a', 'b'); b := MFFile.MoveFileEx('a', 'b', 1);
b := MFFile.ReadOnlyPath('p'); MFFile.SplitPath('p', s, s2, s3, s4); b := MFFile.SubdirectoryExists('d');
// MFInfo
s := MFInfo.GetAllUsersDesktopDirectory; s := MFInfo.GetAllUsersProgramsDirectory;
s := MFInfo.GetAllUsersStartmenuDirectory; s := MFInfo.GetAllUsersStartupDirectory; s := MFInfo.GetAppdataDirectory;
s := MFInfo.GetCacheDirectory; s := MFInfo.GetChannelFolderName; s := MFInfo.GetCommonFilesDirectory;
s := MFInfo.GetCookiesDirectory; s := MFInfo.GetDesktopDirectory; s := MFInfo.GetFavoritesDirectory;
s := MFInfo.GetFontsDirectory; s := MFInfo.GetHistoryDirectory; s := MFInfo.GetLinkfolderName;
s := MFInfo.GetMediaPath; s := MFInfo.GetNethoodDirectory; s := MFInfo.GetPersonalDirectory;
s := MFInfo.GetPFAccessoriesName; s := MFInfo.GetPrinthoodDirectory; s := MFInfo.GetProgramfilesDirectory;
s := MFInfo.GetProgramsDirectory; s := MFInfo.GetRecentDirectory; s := MFInfo.GetSendtoDirectory;
s := MFInfo.GetSMAccessoriesName; s := MFInfo.GetStartmenuDirectory; s := MFInfo.GetStartupDirectory;
s := MFInfo.GetTemplatesDirectory; s := MFInfo.GetWallpaperDirectory; s := MFInfo.GetDevicePath;
s := MFInfo.GetSystemDirectory; s := MFInfo.GetWindowsDirectory; s := MFInfo.GetTempDirectory;
s := MFInfo.GetComputerName; b := MFInfo.SetComputerName('n'); s := MFInfo.GetUserName;
s := MFInfo.GetConsoleTitle; b := MFInfo.SetConsoleTitle('t'); s := MFInfo.GetEnvironmentVariable('PATH');
f := MFInfo.GetCPUSpeed; i := MFInfo.GetVersion; i := MFInfo.GetWindowsVersion;
b := MFInfo.IsWin9x; b := MFInfo.IsWinNT; b := MFInfo.IsWinNT4; b := MFInfo.IsWin2000;
// MFIniFiles
ini := TIniFile.Create('x.ini'); ini.DeleteKey('s', 'k'); ini.EraseSection('s');
b := ini.ReadBool('s', 'k', True); d := ini.ReadDate('s', 'k', d); d := ini.ReadDateTime('s', 'k', d);
s := ini.ReadFileName; f := ini.ReadFloat('s', 'k', 1.5); i := ini.ReadInteger('s', 'k', 1);
ini.ReadSection('s', sl); ini.ReadSections(sl); ini.ReadSectionValues('s', sl); s := ini.ReadString('s', 'k', 'd');
d := ini.ReadTime('s', 'k', d); b := ini.SectionExists('s'); ini.UpdateFile; b := ini.ValueExists('s', 'k');
ini.WriteBool('s', 'k', True); ini.WriteDate('s', 'k', d); ini.WriteDateTime('s', 'k', d); ini.WriteFloat('s', 'k', 1.5);
ini.WriteInteger('s', 'k', 1); ini.WriteString('s', 'k', 'v'); ini.WriteTime('s', 'k', d); s := ini.FileName;
ini.Destroy;
// MFRegistry
MFRegistry.RegCreateKey(1, 'k'); MFRegistry.RegDeleteKey(1, 'k'); MFRegistry.RegDeleteValue(1, 'k', 'v');
i := MFRegistry.RegReadInteger(1, 'k', 'v', 0); s := MFRegistry.RegReadString(1, 'k', 'v', '');
i := MFRegistry.RegGetType(1, 'k', 'v', n); b := MFRegistry.RegKeyExists(1, 'k'); b := MFRegistry.RegValueExists(1, 'k', 'v');
MFRegistry.RegWriteInteger(1, 'k', 'v', 1); MFRegistry.RegWriteString(1, 'k', 'v', 's');
// MFShell
MFShell.DesktopRefresh;
// MFString
s := MFString.ANSI2OEM('s'); s := MFString.ChangeTokenValue('s', 'n', 'v', ';'); s := MFString.Chr(65);
b := MFString.CmpRE('s', 'r'); b := MFString.CmpWC('s', 'w', True); s := MFString.Crop('s', 10, 0, '\');
b := MFString.ForEach(sl, 'F', 0); MFString.FormatColumns(sl, ';', ' ', 0); i := MFString.GetCRC32FromString('s');
s := MFString.GetStringFromList(sl, ','); sl := MFString.GetTokenList('s', ';', False, False, False);
s := MFString.IncWC('s', 'w', False); s := MFString.Num2Text(5); s := MFString.OEM2ANSI('s'); i := MFString.Ord('a');
i := MFString.PosX('a', 'b'); s := MFString.StringOfChar('a', 3); i := MFString.TestWC('w');
s := MFString.Translate('s', 'o', 'i', 'p', False);
// MFSystem
i := MFSystem.ShellExecute('open', 'f', 'p', 'd', 1); b := MFSystem.ShellExecuteWait('f', 'p', 'd', 1);
b := MFSystem.ExitWindowsEx(0); b := MFSystem.WriteMailslot('m', 's', 't'); sl := MFSystem.GetProcessList;
b := MFSystem.IsFileActive('f'); b := MFSystem.KillProcess(0, 'f', False); i := MFSystem.HiWord(1);
i := MFSystem.LoWord(1); i := MFSystem.MakeLong(1, 2); b := MFSystem.PostMessage(1, 2, 3, 4);
i := MFSystem.SendMessage(1, 2, 3, 4); MFSystem.SendKeys('k'); MFSystem.SendKeysEx('k', 0);
i := MFSystem.SendKeysWin(0, 'k'); i := MFSystem.SendKeysWinEx(0, 'k', 0, False);
i := MFSystem.SendKeysNamedWin('w', 'k'); i := MFSystem.SendKeysNamedWinEx('w', 'k', 0, False);
// MFWindow
i := MFWindow.FindWindow('c', 'w'); i := MFWindow.FindWindowEx(0, 0, 'c', 'w'); s := MFWindow.GetClassName(1);
s := MFWindow.GetWindowText(1); b := MFWindow.IsIconic(1); b := MFWindow.IsWindow(1); b := MFWindow.IsWindowEnabled(1);
b := MFWindow.IsWindowVisible(1); b := MFWindow.IsZoomed(1); MFWindow.HideTaskbar; MFWindow.ShowTaskbar;
i := MFWindow.SearchWindow(s, s2, 0); i := MFWindow.SearchWindowEx(0, 0, s, s2, 0);
i := MFWindow.WaitForWindow(s, s2, 1, 0); i := MFWindow.WaitForWindowEx(0, s, s2, 1, 0);
b := MFWindow.WaitForWindowClose(1, 1); b := MFWindow.WaitForWindowCloseEx('c', 'w', 1, 0);
b := MFWindow.WaitForWindowEnabled(1, 1); b := MFWindow.WaitForWindowEnabledEx('c', 'w', 1, 0);
MFWindow.WindowMove(1, 2, 3, True); MFWindow.WindowResize(1, 2, 3, False);
// ClassesX
list := TList.Create; i := list.Add(o); list.Clear; i := list.Count; list.Delete(0); o := list.GetItems(0);
i := list.IndexOf(o); list.Insert(0, o); i := list.Remove(o); list.SetItems(0, o); o := list[0]; list.Items[0] := o;
list.Destroy;
stack := TStack.Create; stack.Push(o); o := stack.Pop; o := stack.Peek; i := stack.Count; stack.Destroy;
queue := TQueue.Create; queue.Push(o); o := queue.Pop; o := queue.Peek; i := queue.Count; queue.Destroy;
st := TStrings.Create; st.Destroy;
sl := TStringList.Create; i := sl.Add('s'); i := sl.AddObject('s', o); sl.AddStrings(sl); sl.Clear; sl.Delete(0);
sl.Exchange(0, 1); s := sl.Get(0); s := sl.GetCommaText; i := sl.GetCount; s := sl.GetNames('0');
o := sl.GetObjects(0); s := sl.GetStrings(0); s := sl.GetText; s := sl.GetValues('n'); sl.InsertObject(0, 's', o);
i := sl.IndexOf('s'); i := sl.IndexOfName('n'); i := sl.IndexOfObject(o); sl.Insert(0, 's'); sl.LoadFromFile('f');
sl.Move(0, 1); sl.SaveToFile('f'); sl.SetCommaText('a,b'); sl.SetObjects(0, o); sl.SetStrings(0, 's');
sl.SetText('t'); sl.SetValues('n', 'v');
s := sl.Text; sl.Text := s; i := sl.Count; s := sl.CommaText; sl.CommaText := s; s := sl[0]; sl[0] := s;
s := sl.Strings[0]; sl.Strings[0] := s; o := sl.Objects[0]; sl.Objects[0] := o; s := sl.Names['0'];
s := sl.Values['n']; sl.Values['n'] := s;
sl.Sort; b := sl.Find('s', i); i := sl.GetDuplicates; sl.SetDuplicates(dupIgnore); b := sl.GetSorted; sl.SetSorted(True);
i := sl.Duplicates; sl.Duplicates := dupError; sl.Duplicates := dupAccept; b := sl.Sorted; sl.Sorted := False;
sl.Destroy;
ih := TIntegerHashtable.Create; ih.Put(1, o); o := ih.Get(1); b := ih.HasKey(1); o := ih.RemoveKey(1);
i := ih.Size; i := ih.Capacity; ih.Clear; ih.Destroy;
sh := TStringHashtable.Create; sh.Put('k', o); o := sh.Get('k'); b := sh.HasKey('k'); o := sh.RemoveKey('k');
sh.Destroy; h := sh; i := h.Size; i := h.Capacity; h.Clear;
// FTP
conn := TFTPConnection.Create; b := conn.Open('h', 'u', 'p'); b := conn.Connect; conn.Close; conn.Disconnect;
b := conn.ChangeDir('d'); b := conn.MakeDir('d'); b := conn.RemoveDir('d'); b := conn.DeleteFile('f');
b := conn.GetFile('s', 'd'); b := conn.PutFile('s', 'd'); i := conn.Execute('NOOP'); i := conn.CreateSAVF('l', 'f', 'd');
conn.Abort; i := conn.Filesize('f'); b := conn.IsDirectory('d'); s := conn.FindFirst('*'); s := conn.FindNext; conn.FindClose;
s := conn.Status; s := conn.CurrentDir; s := conn.LastError; s := conn.LastResponse;
conn.SetHost('h'); s := conn.GetHost; conn.SetUserID('u'); s := conn.GetUserID; conn.SetPwd('p'); s := conn.GetPWD;
conn.SetDefaultDir('/'); s := conn.GetDefaultDir; conn.SetMaskPassword(True); b := conn.GetMaskPassword;
conn.Host := s; s := conn.Host; conn.Username := s; s := conn.Username; conn.Password := s; s := conn.Password;
conn.DefaultDir := s; s := conn.DefaultDir; conn.MaskPassword := b; b := conn.MaskPassword;
conn.Free;
// ADO
con := TADOConnection.Create('c'); con.Open; con.Close; ds := con.Execute('q'); con.RollbackTrans; con.BeginTrans;
con.CommitTrans; con.ExecuteSQL('q'); ds := con.GetDataset('q'); s := con.Version; i := con.State;
s := con.GetConnectionString; con.SetConnectionString('c'); i := con.DatasetCount; con.SetCommandTimeout(1);
i := con.GetCommandTimeout; s := con.ConnectionString; con.ConnectionString := s; i := con.CommandTimeout;
con.CommandTimeout := i;
ds := TADODataset.Create; ds.Open; b := ds.First; b := ds.Next; fld := ds.FieldByName('f'); b := ds.Eof; b := ds.Last;
ds.SetSQL('q'); s := ds.GetSQL; ds.SetConnection(con); i := ds.RecordCount; ds.SetField(0, fld); fld := ds.GetField(0);
i := ds.FieldCount; s := ds.GetHTMLCombo('s'); ds.Edit; ds.Post; ds.Cancel;
s := ds.GetFieldAsString(v); ds.SetFieldAsString(v, s); d := ds.GetFieldAsDateTime(v); ds.SetFieldAsDateTime(v, d);
i := ds.GetFieldAsInteger(v); ds.SetFieldAsInteger(v, i); f := ds.GetFieldAsFloat(v); ds.SetFieldAsFloat(v, f);
v := ds.GetFieldAsVariant(v); ds.SetFieldAsVariant(v, v); b := ds.GetFieldIsNull(v);
ds.SetCommandTimeout(1); i := ds.GetCommandTimeout;
s := ds.sql; ds.sql := s; ds.Connection := con; fld := ds.Fields[0]; ds.Fields[0] := fld;
s := ds.FieldAsString[v]; ds.FieldAsString[v] := s; d := ds.FieldAsDateTime[v]; ds.FieldAsDateTime[v] := d;
i := ds.FieldAsInteger[v]; ds.FieldAsInteger[v] := i; f := ds.FieldAsFloat[v]; ds.FieldAsFloat[v] := f;
v := ds.FieldAsVariant[v]; ds.FieldAsVariant[v] := v; b := ds.FieldIsNull[v];
i := ds.CommandTimeout; ds.CommandTimeout := i;
fld.SetValue(v); v := fld.GetValue; fld.SetValueStr(s); s := fld.GetValueStr; fld.SetInteger(i); i := fld.GetInteger;
fld.SetFloat(f); f := fld.GetFloat; fld.SetDateTime(d); d := fld.GetDateTime; b := fld.IsNull; i := fld.DataType;
i := fld.DataSize; s := fld.FieldName; v := fld.Value; fld.Value := v; s := fld.AsString; fld.AsString := s;
i := fld.AsInteger; fld.AsInteger := i; f := fld.AsFloat; fld.AsFloat := f; d := fld.AsDateTime; fld.AsDateTime := d;
ds.Free; con.Free;
