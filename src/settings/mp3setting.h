#pragma once

// Whether a copy converts the songs a car stereo may refuse to MP3: Tarn.ini section "config",
// 转换为MP3=1; absent or anything else, files are copied as they are.
bool ConvertToMp3();
void SetConvertToMp3(bool on);

// The MP3s' bit rate in kbps as Tarn.ini asks (MP3码率=, 128 to 320); 320 when it does not.
// Held to a rate MP3 has by the converter.
int Mp3Kbps();
