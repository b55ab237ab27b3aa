{ Writes and reads notes-table data packets through fcl-db's TBufDataset, so
  that the program's reader and writer can be checked against a second,
  unrelated implementation of the XML layout.

    packet_tool [--stock] write <file>
    packet_tool [--stock] write-changelog <file>
    packet_tool [--stock] write-interleaved <file>
    packet_tool [--stock] read <file>

  "read" prints every current row as Field=value lines, in the form the C++
  peer prints, so the two outputs can be compared with diff.

  fcl-db turns dates and floats into text with FormatDateTime('c') and
  FloatToStr: locale-bound ("15-3-12 14:23:05", two-digit years, no
  milliseconds) and 15 digits, which loses values and is not the packet's
  form. So by default dates and floats are converted as the packet stores
  them ("20120315T14:23:05123", 17 digits), everything else (XML, escapes,
  field list, NULLs, change log) staying fcl-db's; --stock keeps fcl-db's
  own field classes to show what it does unaided. }
program packet_tool;

{$mode objfpc}{$H+}
{$codepage utf8}

uses
  {$ifdef unix}cwstring,{$endif}
  Classes, SysUtils, DateUtils, Variants, DB, BufDataset, XMLDatapacketReader;

type
  TPacketDateTimeField = class(TDateTimeField)
  protected
    function GetAsString: string; override;
    procedure SetAsString(const AValue: string); override;
  end;

  TPacketFloatField = class(TFloatField)
  protected
    function GetAsString: string; override;
    procedure SetAsString(const AValue: string); override;
  end;

  TToolDataset = class(TBufDataset)
  public
    function GetFieldClass(FieldType: TFieldType): TFieldClass; override;
  end;

var
  Stock: Boolean = False;
  Dot: TFormatSettings;

function TToolDataset.GetFieldClass(FieldType: TFieldType): TFieldClass;
begin
  if not Stock and (FieldType = ftDateTime) then
    Result := TPacketDateTimeField
  else if not Stock and (FieldType = ftFloat) then
    Result := TPacketFloatField
  else
    Result := inherited GetFieldClass(FieldType);
end;

function TPacketDateTimeField.GetAsString: string;
var
  V: TDateTime;
begin
  if not GetData(@V, False) then
    Exit('');
  if TimeOf(V) = 0 then
    Result := FormatDateTime('yyyymmdd', V)
  else
    Result := FormatDateTime('yyyymmdd"T"hh":"nn":"ss', V) + Format('%.3d', [MilliSecondOf(V)]);
end;

procedure TPacketDateTimeField.SetAsString(const AValue: string);

  function Num(From, Count: Integer): Word;
  begin
    Result := StrToInt(Copy(AValue, From, Count));
  end;

var
  T: TDateTime;
begin
  if AValue = '' then
  begin
    Clear;
    Exit;
  end;
  // yyyymmdd, or yyyymmddThh:nn:ss followed by three digits of milliseconds
  if (Length(AValue) <> 8) and ((Length(AValue) <> 20) or (AValue[9] <> 'T')) then
    raise EConvertError.CreateFmt('"%s" is not a packet date', [AValue]);
  T := EncodeDate(Num(1, 4), Num(5, 2), Num(7, 2));
  if Length(AValue) = 20 then
    T := ComposeDateTime(T, EncodeTime(Num(10, 2), Num(13, 2), Num(16, 2), Num(18, 3)));
  SetAsDateTime(T);
end;

function TPacketFloatField.GetAsString: string;
var
  V: Double;
begin
  if GetData(@V) then
    Result := FloatToStrF(V, ffGeneral, 17, 0, Dot)
  else
    Result := '';
end;

procedure TPacketFloatField.SetAsString(const AValue: string);
begin
  if AValue = '' then
    Clear
  else
    SetAsFloat(StrToFloat(AValue, Dot));
end;

{ ---------------------------------------------------------------- write }

function NewTable: TToolDataset;
begin
  Result := TToolDataset.Create(nil);
  with Result.FieldDefs do
  begin
    Add('Title', ftWideString, 128);
    Add('DueDate', ftDateTime);
    Add('CreatedDate', ftDateTime);
    Add('Easiness', ftFloat);
    Add('Iterations', ftInteger);
    Add('CategoryId', ftString, 10);
    Add('UniqueId', ftString, 10);
    Add('LastGrade', ftInteger);
    Add('Status', ftInteger);
    Add('LastInterval', ftInteger);
  end;
  Result.CreateDataset;
end;

function At(Y, Mo, D, H, Mi, S, Ms: Word): TDateTime;
begin
  Result := ComposeDateTime(EncodeDate(Y, Mo, D), EncodeTime(H, Mi, S, Ms));
end;

function U(const S: UTF8String): UnicodeString;
begin
  Result := UTF8Decode(S);
end;

{ Values given as nil stay NULL. }
procedure AddRow(T: TDataSet; const Values: array of Variant);
var
  I: Integer;
begin
  T.Append;
  for I := 0 to High(Values) do
    if not VarIsNull(Values[I]) then
      T.Fields[I].Value := Values[I];
  T.Post;
end;

procedure AddAwkwardRows(T: TDataSet);
var
  N: Variant;
begin
  N := Null;
  AddRow(T, [U('a<b & "c" ''d'' > e\f'#9'g'#13#10'h é Жук 😀'),
             At(2012, 3, 15, 14, 23, 5, 123), At(2012, 3, 14, 0, 0, 0, 0),
             Double(Single(2.6)), 3, 'c&"<''>\1', 'k3x9a0b2c1', 4, 1, 0]);
  AddRow(T, [U('Ελληνικά'), N, At(1899, 12, 30, 0, 0, 0, 0), 2.5, N, '', N,
             -1, 2147483647, -2147483647 - 1]);
  AddRow(T, ['', At(2024, 12, 31, 23, 59, 59, 999), At(1899, 12, 29, 6, 0, 0, 0),
             1 / 3, 0, 'x', '0123456789', 0, 0, 7]);
  // 02:30 on that day does not exist in Central European time.
  AddRow(T, ['last', At(2012, 3, 25, 2, 30, 0, 0), N, N, N, N, N, N, N, N]);
end;

{ Leaves in the file one change of each kind the dataset logs. }
procedure MakeChanges(T: TDataSet);
begin
  T.First;                                     // row 1: modified
  T.Edit;
  T.FieldByName('Iterations').AsInteger := 4;
  T.FieldByName('Title').AsWideString := U('edited é');
  T.Post;
  T.Next;                                      // row 2: deleted
  T.Delete;
  T.Edit;                                      // row 3: modified, then deleted
  T.FieldByName('Status').AsInteger := 5;
  T.Post;
  T.Delete;
  AddRow(T, [U('inserted ü'), At(2030, 1, 2, 3, 4, 5, 6), Null, 1.5, 1,
             Null, 'new1', Null, Null, Null]);
  AddRow(T, ['inserted, then deleted', Null, Null, Null, Null, Null, Null, Null, Null, Null]);
  T.Delete;
  AddRow(T, ['inserted, then modified', Null, Null, Null, 1, Null, Null, Null, Null, Null]);
  T.Edit;
  T.FieldByName('Iterations').AsInteger := 2;
  T.Post;
end;

{ A row deleted after the row behind it was modified is saved between that
  row's two versions, a file fcl-db itself then refuses to load. }
procedure MakeInterleavedChanges(T: TDataSet);
begin
  T.Last;
  T.Edit;
  T.FieldByName('Status').AsInteger := 9;
  T.Post;
  T.Prior;
  T.Delete;
end;

type
  TChanges = (chNone, chLog, chInterleaved);

procedure WriteTable(const FileName: string; Changes: TChanges);
var
  T: TToolDataset;
begin
  T := NewTable;
  try
    AddAwkwardRows(T);
    T.MergeChangeLog;
    case Changes of
      chNone: ;
      chLog: MakeChanges(T);
      chInterleaved: MakeInterleavedChanges(T);
    end;
    T.SaveToFile(FileName, dfXML);
  finally
    T.Free;
  end;
end;

{ ---------------------------------------------------------------- read }

function Escaped(const S: RawByteString): RawByteString;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    case S[I] of
      '\': Result := Result + '\\';
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      #0..#8, #11, #12, #14..#31: Result := Result + Format('\x%.2x', [Ord(S[I])]);
    else
      Result := Result + S[I];
    end;
end;

function Shown(F: TField): RawByteString;
begin
  if F.IsNull then
    Exit('<null>');
  case F.DataType of
    ftWideString: Result := Escaped(UTF8Encode(F.AsWideString));
    ftString: Result := Escaped(F.AsString);
    ftDateTime: Result := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', F.AsDateTime);
    ftFloat: Result := FloatToStrF(F.AsFloat, ffGeneral, 17, 0, Dot);
    ftInteger: Result := IntToStr(F.AsInteger);
  else
    Result := Escaped(F.AsString);
  end;
end;

procedure ReadTable(const FileName: string);
var
  T: TToolDataset;
  I, Row: Integer;
  Out: RawByteString;
  S: THandleStream;
begin
  T := TToolDataset.Create(nil);
  try
    T.LoadFromFile(FileName);
    Out := '';
    Row := 0;
    T.First;
    while not T.EOF do
    begin
      Inc(Row);
      Out := Out + 'row ' + IntToStr(Row) + #10;
      for I := 0 to T.FieldCount - 1 do
        Out := Out + T.Fields[I].FieldName + '=' + Shown(T.Fields[I]) + #10;
      T.Next;
    end;
  finally
    T.Free;
  end;
  // Raw bytes: no code page conversion on the way out.
  S := THandleStream.Create(StdOutputHandle);
  try
    if Out <> '' then
      S.WriteBuffer(Out[1], Length(Out));
  finally
    S.Free;
  end;
end;

var
  Arg: Integer;
  Mode: string;
begin
  DefaultSystemCodePage := CP_UTF8;
  Dot := DefaultFormatSettings;
  Dot.DecimalSeparator := '.';
  Dot.ThousandSeparator := #0;
  Arg := 1;
  if ParamStr(Arg) = '--stock' then
  begin
    Stock := True;
    Inc(Arg);
  end;
  Mode := ParamStr(Arg);
  if ParamCount <> Arg + 1 then
  begin
    WriteLn(StdErr, 'usage: packet_tool [--stock] write|write-changelog|write-interleaved|read <file>');
    Halt(2);
  end;
  try
    if Mode = 'write' then
      WriteTable(ParamStr(Arg + 1), chNone)
    else if Mode = 'write-changelog' then
      WriteTable(ParamStr(Arg + 1), chLog)
    else if Mode = 'write-interleaved' then
      WriteTable(ParamStr(Arg + 1), chInterleaved)
    else if Mode = 'read' then
      ReadTable(ParamStr(Arg + 1))
    else
    begin
      WriteLn(StdErr, 'unknown mode ', Mode);
      Halt(2);
    end;
  except
    on E: Exception do
    begin
      WriteLn(StdErr, E.ClassName, ': ', E.Message);
      Halt(1);
    end;
  end;
end.
