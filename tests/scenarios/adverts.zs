# Adverts through the driver: a slow provider set before the scene loads, the title banner, a
# game over on the advert path that waits for the interstitial, and its close.
ads slow 2
draw 50
frame 0.05 10
expect ads[0].kind interstitial
expect ads[0].state requested
expect ads[1].kind rewarded
expect ads[2].kind banner
frame 0.05 40
expect ads[0].state loaded
expect ads[2].state shown
expect objects.AdBanner.active true
# The banner says what it is to the player; its unit stays out of sight.
expect objects.AdBannerText.text "TEST AD 320×50"
call TitleClick
frame 0.05 40
draw 3 20 51
call StartFunction
frame 0.05 120
expect GameManager.NowBeatFlag 0
expect objects.Loading.active true
expect objects.LoadingImage.sprite Loading2
expect ads[0].state shown
expect objects.GameoverGroup.active false
adclose
frame 0.05 1
expect ads[0].state destroyed
expect objects.Loading.active false
expect objects.GameoverGroup.active true
expect prefs.HighScore_Normal 121
