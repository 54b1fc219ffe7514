# Accounts and the board against the embedded default, as a new player finds them: settings,
# account, sign up, log in, log out; then a run's high score to the board.
expect user null
expect objects.CurrentUser_Text.text "CurrentUser: nothing"
call SettingPushTrue
frame 0.0166667
click AccountButton
frame 0.0166667 2
expect scene Loginsignin
expect objects.UserName.focused true
type UserName zoki_fan
type PassWord dance all night
expect objects.UserName.text zoki_fan
expect objects.PassWord.text "•••••••••••••••"
click SigninButton
frame 0.0166667 2
expect objects.Debug_Text.text 新規登録に成功
expect user zoki_fan
expect scene Loginsignin
expect objects.CurrentUser_Text.text CurrentUser:zoki_fan
# A wrong password: the backend's message behind the prefix, and the screen stays.
type PassWord !
key enter
frame 0.0166667 2
expect objects.Debug_Text.text "ログインに失敗: The user name or the password is wrong."
expect scene Loginsignin
key backspace
frame 0.0166667
key enter
frame 0.0166667 3
expect scene LogOut
expect objects.CurrentUser_Text.text CurrentUser:zoki_fan
click LogoutButton
frame 0.0166667 3
expect scene Loginsignin
expect user null
click BackButton
frame 0.0166667 2
expect scene Game
# The board: nobody logged in plays as this device's player.
call RankingTrue
frame 0.0166667
expect GameManager.Difficulty 1
expect objects.RankingTitle.text NORMAL
expect objects.RankingStatus.text …
frame 0.0166667 5
expect objects.RankingStatus.active false
expect objects.RankingScore[0].text "0"
expect objects.RankingMine.active true
click RankingCloseButton
frame 0.0166667 2
