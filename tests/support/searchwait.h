#pragma once

class QPushButton;

// A search runs off the window's thread; while it does, the search button reads "停止(&T)". Handles events
// until the search button reads "搜索(&S)" again, so the search's rows and status are all shown. Fails the
// test after 30 seconds.
void WaitForSearchEnd(QPushButton* find);
