# The online side against a zoki-server, as a new player finds it: settings, account, sign up,
# a wrong password, log in, log out; then a run's high score to the board. Every request is
# waited for (`net wait`), so the page and the desktop print the same whatever the network does.
print
call SettingPushTrue
frame 0.0166667
click AccountButton
frame 0.0166667 2
expect scene Loginsignin
type UserName zoki_fan
type PassWord dance all night
click SigninButton
frame 0.0166667
net wait
frame 0.0166667 2
expect objects.Debug_Text.text 新規登録に成功
expect user zoki_fan
print
type PassWord !
key enter
frame 0.0166667
net wait
frame 0.0166667 2
expect objects.Debug_Text.text "ログインに失敗: The user name or the password is wrong."
key backspace
frame 0.0166667
key enter
frame 0.0166667
net wait
frame 0.0166667 3
expect scene LogOut
print
click LogoutButton
frame 0.0166667
net wait
frame 0.0166667 3
expect scene Loginsignin
expect user null
click BackButton
frame 0.0166667 2
expect scene Game
# The board: nobody logged in plays as this device's player; each step of the loader waits.
call RankingTrue
frame 0.0166667
expect objects.RankingStatus.text …
net wait
frame 0.0166667
net wait
frame 0.0166667
net wait
frame 0.0166667
net wait
frame 0.0166667 3
expect objects.RankingStatus.active false
expect objects.RankingMine.active true
expect objects.RankingScore[0].text "0"
# (not printed here: the device's player has a name of its own in every run)
click RankingCloseButton
frame 0.0166667 2
print
