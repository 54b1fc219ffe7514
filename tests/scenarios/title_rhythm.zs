# The title's two-cue rhythm at 60 frames a second, then the tap that leaves it.
frame 0.0166667 62
expect GameManager.TitleCallFlag 0
expect GameManager.TitleBassFlag 1
call TitleClick
frame 0.0166667 30
expect GameManager.TitleCallFlag 1
expect objects.TitleText.active false
expect objects.Title.active true
frame 0.0166667 90
expect objects.Title.active false
expect objects.TitleImage.fill 0
expect objects.StartGroup.active true
