<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AutoCopy</name>
    <message>
        <source>插入U盘后自动复制(&amp;U)</source>
        <translation>Fill sticks as they are pl&amp;ugged in</translation>
    </message>
    <message>
        <source>自动复制已开启，请插入U盘</source>
        <translation>Automatic copying is on: plug in sticks</translation>
    </message>
    <message>
        <source>自动复制：请先搜索并勾选要复制的文件</source>
        <translation>Automatic copying: search and tick the files to copy first</translation>
    </message>
    <message>
        <source>自动复制：请等搜索或复制结束后再开启</source>
        <translation>Automatic copying: wait until the search or copy has ended</translation>
    </message>
    <message>
        <source>自动复制：已完成 %1 个，正在复制 %2 个</source>
        <translation>Automatic copying: %1 done, %2 being copied</translation>
    </message>
    <message>
        <source>，失败 %1 个</source>
        <translation>, %1 failed</translation>
    </message>
    <message>
        <source>空间不足，未复制</source>
        <translation>Not enough space, nothing copied</translation>
    </message>
    <message>
        <source>需要 %1，可用 %2</source>
        <translation>%1 needed, %2 free</translation>
    </message>
    <message>
        <source>U盘没有响应，未复制</source>
        <translation>The stick does not answer, nothing copied</translation>
    </message>
    <message>
        <source>完成，正在弹出…</source>
        <translation>Done, ejecting…</translation>
    </message>
    <message>
        <source>完成，已弹出，可以拔出</source>
        <translation>Done, ejected: it can be pulled out</translation>
    </message>
    <message>
        <source>完成，但无法弹出：%1</source>
        <translation>Done, but it could not be ejected: %1</translation>
    </message>
</context>
<context>
    <name>CategoriesController</name>
    <message>
        <source>添加已有文件夹</source>
        <translation>Add a folder you have</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>添加已有文件夹(&amp;A)…</source>
        <translation>&amp;Add a folder you have…</translation>
    </message>
    <message>
        <source>从列表中移除(&amp;R)</source>
        <translation>&amp;Remove from the list</translation>
    </message>
</context>
<context>
    <name>CategoryText</name>
    <message>
        <source>没有在程序目录中新建目录的权限</source>
        <translation>you may not make folders in the program folder</translation>
    </message>
    <message>
        <source>程序目录所在的磁盘是只读的</source>
        <translation>the program folder is on a read-only disk</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>程序目录已不存在</source>
        <translation>the program folder is gone</translation>
    </message>
    <message>
        <source>目录名称不能只有空格。</source>
        <translation>A folder name cannot be only spaces.</translation>
    </message>
    <message>
        <source>目录名称不能是“.”或“..”。</source>
        <translation>A folder name cannot be “.” or “..”.</translation>
    </message>
    <message>
        <source>目录名称不能含有“/”。</source>
        <translation>A folder name cannot hold “/”.</translation>
    </message>
    <message>
        <source>目录名称太长：最多%1个字节（一个汉字占3个字节）。</source>
        <translation>The folder name is too long: at most %1 bytes (a Chinese character takes 3).</translation>
    </message>
    <message>
        <source>程序目录中已有名为“%1”的目录或文件。</source>
        <translation>The program folder already holds a folder or file named “%1”.</translation>
    </message>
    <message>
        <source>无法新建目录“%1”：%2。</source>
        <translation>Cannot make the folder “%1”: %2.</translation>
    </message>
    <message>
        <source>无法添加“%1”：这不是一个能打开的文件夹。</source>
        <translation>Cannot add “%1”: it is not a folder that can be opened.</translation>
    </message>
    <message>
        <source>无法添加“%1”：请选择其中的某个文件夹。</source>
        <translation>Cannot add “%1”: choose a folder inside it.</translation>
    </message>
    <message>
        <source>“%1”是存放分类目录的程序目录本身，不能作为分类添加。</source>
        <translation>“%1” is the program folder that holds the categories; it cannot be a category itself.</translation>
    </message>
    <message>
        <source>“%1”已在列表中，名为“%2”。</source>
        <translation>“%1” is on the list already, as “%2”.</translation>
    </message>
    <message>
        <source>无法添加“%1”：%2。</source>
        <translation>Cannot add “%1”: %2.</translation>
    </message>
    <message>
        <source>“%1”不是添加的文件夹，没有从列表中移除。</source>
        <translation>“%1” is not a folder that was added; it stays on the list.</translation>
    </message>
    <message>
        <source>无法从列表中移除“%1”：%2。</source>
        <translation>Cannot remove “%1” from the list: %2.</translation>
    </message>
    <message>
        <source>已从列表中移除“%1”。只去掉了列表中的这一项，文件夹 %2 和其中的音乐都还在原处，没有删除。</source>
        <translation>“%1” is off the list. Only the entry went: the folder %2 and the music in it are still where they were; nothing was deleted.</translation>
    </message>
    <message>
        <source>还没有分类目录。右击这里添加已有的音乐文件夹，或在&quot;输出选择&quot;中选&quot;本地目录&quot;，再点击&quot;新建&quot;建立一个。</source>
        <translation>No category folders yet. Right-click here to add a music folder you already have, or choose &quot;Folders&quot; under &quot;Copy to&quot; and click &quot;New&quot; to make one.</translation>
    </message>
    <message>
        <source>无法添加“%1”：它所在的磁盘没有响应。</source>
        <translation>Cannot add “%1”: its disk does not answer.</translation>
    </message>
    <message>
        <source>无法添加“%1”：它在存放分类目录的程序目录里面。</source>
        <translation>Cannot add “%1”: it lies inside the program folder that holds the categories.</translation>
    </message>
    <message>
        <source>无法添加“%1”：它包含存放分类目录的程序目录，其中的文件会被重复搜索。</source>
        <translation>Cannot add “%1”: it holds the program folder that holds the categories, so their files would be searched twice.</translation>
    </message>
    <message>
        <source>无法添加“%1”：它在分类“%2”里面，其中的文件会被重复搜索。</source>
        <translation>Cannot add “%1”: it lies inside the category “%2”, so its files would be searched twice.</translation>
    </message>
    <message>
        <source>无法添加“%1”：它包含分类“%2”，其中的文件会被重复搜索。</source>
        <translation>Cannot add “%1”: it holds the category “%2”, so its files would be searched twice.</translation>
    </message>
    <message>
        <source>（不可用）</source>
        <translation> (unavailable)</translation>
    </message>
    <message>
        <source>（无响应）</source>
        <translation> (not answering)</translation>
    </message>
    <message>
        <source>“%1”所在的磁盘没有响应，没有复制。</source>
        <translation>The disk of “%1” does not answer; nothing was copied.</translation>
    </message>
    <message>
        <source>“%1”不可用：文件夹 %2 所在的磁盘已不在（可能已拔出），没有复制。</source>
        <translation>“%1” is unavailable: the disk that held the folder %2 is gone (unplugged?); nothing was copied.</translation>
    </message>
    <message>
        <source>“%1”不可用：文件夹 %2 所在的磁盘已不在（可能已拔出），没有搜索。</source>
        <translation>“%1” is unavailable: the disk that held the folder %2 is gone (unplugged?); it was not searched.</translation>
    </message>
</context>
<context>
    <name>CopyController</name>
    <message>
        <source>请搜索要复制的来源！</source>
        <translation>Search for the files to copy first!</translation>
    </message>
    <message>
        <source>请选择要复制的文件！</source>
        <translation>Tick the files to copy!</translation>
    </message>
    <message>
        <source>请选择复制到的路径！</source>
        <translation>Choose where to copy them to!</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>正在检查复制目标…</source>
        <translation>Checking where the files go…</translation>
    </message>
    <message>
        <source>确定要停止复制吗？</source>
        <translation>Stop copying?</translation>
    </message>
</context>
<context>
    <name>CopyProgress</name>
    <message>
        <source>复制完成！</source>
        <translation>Copy finished!</translation>
    </message>
    <message numerus="yes">
        <source>复制完成，其中%n个文件复制失败！</source>
        <translation>
            <numerusform>Copy finished, but %n file could not be copied!</numerusform>
            <numerusform>Copy finished, but %n files could not be copied!</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CopyTexts</name>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>只读</source>
        <translation>read-only</translation>
    </message>
    <message>
        <source>驱动器已拔出或已更换</source>
        <translation>drive removed or replaced</translation>
    </message>
    <message>
        <source>文件超过4GB，FAT32无法存放</source>
        <translation>file over 4 GB, too large for FAT32</translation>
    </message>
    <message>
        <source>源文件无法读取</source>
        <translation>source file unreadable</translation>
    </message>
    <message>
        <source>源文件在复制时被修改</source>
        <translation>source file changed while being copied</translation>
    </message>
    <message>
        <source>路径过长</source>
        <translation>path too long</translation>
    </message>
    <message>
        <source>以下驱动器空间不足：</source>
        <translation>Not enough space on:</translation>
    </message>
    <message>
        <source>目标文件夹所在的磁盘空间不足：</source>
        <translation>Not enough space on the disk of the target folder:</translation>
    </message>
    <message>
        <source>%1 需要 %2 G，可用 %3 G</source>
        <translation>%1 needs %2 G, %3 G free</translation>
    </message>
    <message>
        <source>是否仍然复制？</source>
        <translation>Copy anyway?</translation>
    </message>
    <message numerus="yes">
        <source>复制已停止，已复制%n个文件。</source>
        <translation>
            <numerusform>Copy stopped; %n file copied.</numerusform>
            <numerusform>Copy stopped; %n files copied.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>  %n个文件已存在，未覆盖</source>
        <translation>
            <numerusform>  %n file already there, not overwritten</numerusform>
            <numerusform>  %n files already there, not overwritten</numerusform>
        </translation>
    </message>
    <message>
        <source>文件系统不接受名称中的字符</source>
        <translation>the file system refuses a character of the name</translation>
    </message>
    <message>
        <source>与 %1 同名</source>
        <translation>same name as %1</translation>
    </message>
    <message>
        <source>已改名：%1 → %2（%3）</source>
        <translation>Renamed: %1 → %2 (%3)</translation>
    </message>
    <message>
        <source>内容相同，只写一次：%1 → %2（与 %3 相同）</source>
        <translation>Same content, written once: %1 → %2 (same as %3)</translation>
    </message>
    <message>
        <source>空间不足</source>
        <translation>Not enough space</translation>
    </message>
    <message>
        <source>校验失败：U盘上的数据与源文件不一致</source>
        <translation>Verification failed: the data on the drive differs from the source file</translation>
    </message>
    <message>
        <source>以下文件超过4GB，FAT32无法存放：</source>
        <translation>These files are 4 GB or larger; FAT32 cannot hold them:</translation>
    </message>
    <message>
        <source>该U盘实际容量可能小于标称容量（扩容盘），数据不可靠</source>
        <translation>This drive may hold less than its stated capacity (counterfeit); its data is unreliable</translation>
    </message>
    <message>
        <source>目标位置已有同名的其他文件</source>
        <translation>another file has this name there</translation>
    </message>
    <message>
        <source>文件系统不接受此文件名</source>
        <translation>the file system refuses this name</translation>
    </message>
    <message>
        <source>文件系统不接受文件名中的“%1”</source>
        <translation>the file system refuses “%1” in the name</translation>
    </message>
    <message numerus="yes">
        <source>没有需要复制的新文件（%n个文件已存在）</source>
        <translation>
            <numerusform>No new files to copy (%n file already there)</numerusform>
            <numerusform>No new files to copy (%n files already there)</numerusform>
        </translation>
    </message>
    <message>
        <source>已被其他程序改动</source>
        <translation>changed by another program</translation>
    </message>
    <message>
        <source>U盘根目录下的 .tarn-staging 不是文件夹，请删除或改名后重试</source>
        <translation>.tarn-staging at the root of the drive is not a folder: delete or rename it, then try again</translation>
    </message>
    <message numerus="yes">
        <source>驱动器%1已拔出，%n个文件未复制</source>
        <translation>
            <numerusform>Drive %1 was removed; %n file not copied</numerusform>
            <numerusform>Drive %1 was removed; %n files not copied</numerusform>
        </translation>
    </message>
    <message>
        <source>U盘读回的数据与写入的不一致，U盘可能已损坏</source>
        <translation>the drive read back other data than was written to it; it may be damaged</translation>
    </message>
    <message>
        <source>已清除上次中断的复制留下的临时文件 %1</source>
        <translation>Cleared %1 of temporary files an interrupted copy left</translation>
    </message>
    <message>
        <source>文件夹已被移走，或所在的磁盘已不在</source>
        <translation>the folder was moved away, or its disk is gone</translation>
    </message>
    <message>
        <source>%1 的 %2 文件夹将有 %3 个文件，很多车载音响每个文件夹只播放前 %4 个。</source>
        <translation>The %2 folder on %1 will hold %3 files; many car stereos play only the first %4 of a folder.</translation>
    </message>
    <message>
        <source>%1 的 %2 文件将分在 %3 个文件夹里，很多车载音响最多只读取 %4 个文件夹。</source>
        <translation>The %2 files on %1 will take %3 folders; many car stereos read no more than %4 folders.</translation>
    </message>
    <message>
        <source>%1 文件很多车载音响不能播放。</source>
        <translation>Many car stereos cannot play %1 files.</translation>
    </message>
    <message>
        <source>文件夹：%1</source>
        <translation>Folders: %1</translation>
    </message>
    <message>
        <source>无法转换：文件已损坏或格式不受支持</source>
        <translation>Cannot convert: the file is damaged or its format is not supported</translation>
    </message>
</context>
<context>
    <name>DestinationsController</name>
    <message>
        <source>添加目录</source>
        <translation>New folder</translation>
    </message>
    <message>
        <source>请输入影音分类名称</source>
        <translation>Name of the new category:</translation>
    </message>
    <message>
        <source>流行金曲</source>
        <translation>Pop hits</translation>
    </message>
    <message>
        <source>格盘(&amp;D)</source>
        <translation>&amp;Format</translation>
    </message>
    <message>
        <source>新建(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>请选择复制到的路径！</source>
        <translation>Choose where to copy them to!</translation>
    </message>
</context>
<context>
    <name>DriveRowText</name>
    <message>
        <source>无响应</source>
        <translation>not responding</translation>
    </message>
</context>
<context>
    <name>DriveTexts</name>
    <message>
        <source>驱动器%1:已拔出或已更换，请重新选择。</source>
        <translation>Drive %1: was unplugged or replaced. Please choose again.</translation>
    </message>
    <message>
        <source>无法读取驱动器 %1: 的挂载信息，未进行格式化。</source>
        <translation>Cannot tell where drive %1: is mounted. Nothing was formatted.</translation>
    </message>
    <message>
        <source>无法卸载驱动器 %1:，未进行格式化。</source>
        <translation>Cannot unmount drive %1:. Nothing was formatted.</translation>
    </message>
    <message>
        <source>无法卸载驱动器 %1:，未进行格式化：%2</source>
        <translation>Cannot unmount drive %1:. Nothing was formatted: %2</translation>
    </message>
    <message>
        <source>格式化失败：%1</source>
        <translation>Formatting failed: %1</translation>
    </message>
    <message>
        <source>格式化已完成，但未能重新挂载驱动器：%1</source>
        <translation>Formatting finished, but the drive could not be mounted again: %1</translation>
    </message>
    <message>
        <source>格式化完毕。</source>
        <translation>Formatting finished.</translation>
    </message>
    <message>
        <source>UDisks2 不再列出这个驱动器。</source>
        <translation>UDisks2 no longer lists this drive.</translation>
    </message>
    <message>
        <source>卸载后仍有挂载点。</source>
        <translation>It is still mounted after unmounting.</translation>
    </message>
    <message>
        <source>UDisks2 没有响应，请稍后再试。</source>
        <translation>UDisks2 did not answer. Please try again later.</translation>
    </message>
    <message>
        <source>驱动器%1:无响应，请检查后重试。</source>
        <translation>Drive %1: does not respond. Check it and try again.</translation>
    </message>
    <message>
        <source>UDisks2 没有响应。</source>
        <translation>UDisks2 did not answer.</translation>
    </message>
    <message>
        <source>UDisks2 没有响应，未进行格式化。</source>
        <translation>UDisks2 did not answer. Nothing was formatted.</translation>
    </message>
</context>
<context>
    <name>DriveToolTip</name>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1（可用 %2）</source>
        <translation>%1 (%2 free)</translation>
    </message>
    <message>
        <source>卷标：%1</source>
        <translation>Label: %1</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>型号：%1</source>
        <translation>Model: %1</translation>
    </message>
    <message>
        <source>容量：%1</source>
        <translation>Size: %1</translation>
    </message>
    <message>
        <source>文件系统：%1</source>
        <translation>File system: %1</translation>
    </message>
    <message>
        <source>挂载点：%1</source>
        <translation>Mount point: %1</translation>
    </message>
    <message>
        <source>设备：%1</source>
        <translation>Device: %1</translation>
    </message>
    <message>
        <source>%1（无响应）</source>
        <translation>%1 (not responding)</translation>
    </message>
</context>
<context>
    <name>DrivesController</name>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>弹出(&amp;E)</source>
        <translation>&amp;Eject</translation>
    </message>
    <message>
        <source>格式化(&amp;D)…</source>
        <translation>&amp;Format…</translation>
    </message>
    <message>
        <source>弹出所有勾选的驱动器(&amp;J)</source>
        <translation>E&amp;ject all ticked drives</translation>
    </message>
    <message>
        <source>格式化所有勾选的驱动器(&amp;F)…</source>
        <translation>&amp;Format all ticked drives…</translation>
    </message>
    <message>
        <source>按专辑文件夹存放(&amp;L)</source>
        <translation>A fo&amp;lder per album</translation>
    </message>
</context>
<context>
    <name>EjectRun</name>
    <message>
        <source>驱动器%1:无法弹出：%2</source>
        <translation>Drive %1: cannot be ejected: %2</translation>
    </message>
    <message>
        <source>现在可以安全地拔出驱动器%1了。</source>
        <translation>Drive %1 can now be safely removed.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>ErrnoText</name>
    <message>
        <source>文件或文件夹不存在</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>没有访问权限</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>不允许此操作</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>文件系统是只读的</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>读写设备时出错</source>
        <translation>the device failed to read or write</translation>
    </message>
    <message>
        <source>设备上没有剩余空间</source>
        <translation>no space left on the device</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>file name too long</translation>
    </message>
    <message>
        <source>路径中的某一项不是文件夹</source>
        <translation>part of the path is not a folder</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是文件</source>
        <translation>this is a folder, not a file</translation>
    </message>
    <message>
        <source>Tarn打开的文件过多</source>
        <translation>Tarn has too many files open</translation>
    </message>
    <message>
        <source>系统打开的文件过多</source>
        <translation>the system has too many files open</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>设备不存在或已断开</source>
        <translation>no such device, or it was disconnected</translation>
    </message>
    <message>
        <source>操作超时</source>
        <translation>the operation timed out</translation>
    </message>
</context>
<context>
    <name>ExtensionBoxes</name>
    <message>
        <source>添加扩展名</source>
        <translation>Add a file type</translation>
    </message>
    <message>
        <source>要搜索的扩展名（如 flac）：</source>
        <translation>File type to search for (such as flac):</translation>
    </message>
    <message>
        <source>请输入扩展名，如 flac。</source>
        <translation>Type a file type, such as flac.</translation>
    </message>
    <message>
        <source>“%1”不是扩展名：扩展名只能由英文字母、数字、“-”和“_”组成，最多16个字符。</source>
        <translation>“%1” is not a file type: a file type is made of Latin letters, digits, “-” and “_”, at most 16 characters.</translation>
    </message>
    <message>
        <source>已有扩展名%1。</source>
        <translation>%1 is offered already.</translation>
    </message>
    <message>
        <source>扩展名列表已满，无法再添加%1。</source>
        <translation>The list of file types is full: %1 cannot be added.</translation>
    </message>
    <message>
        <source>%1是列表中最后一个扩展名，不能移除。</source>
        <translation>%1 is the last file type of the list and cannot be removed.</translation>
    </message>
    <message>
        <source>添加扩展名(&amp;A)…</source>
        <translation>&amp;Add a file type…</translation>
    </message>
    <message>
        <source>移除此扩展名(&amp;R)</source>
        <translation>&amp;Remove this file type</translation>
    </message>
</context>
<context>
    <name>FileManager</name>
    <message>
        <source>没有找到可以打开文件夹的程序（文件管理器），无法打开：
%1</source>
        <translation>No program (file manager) was found to open folders with; cannot open:
%1</translation>
    </message>
</context>
<context>
    <name>FormatDialog</name>
    <message>
        <source>格式化 %1:</source>
        <translation>Format %1:</translation>
    </message>
    <message>
        <source>无卷标</source>
        <translation>no label</translation>
    </message>
    <message>
        <source>%1:（%2）</source>
        <translation>%1: (%2)</translation>
    </message>
    <message>
        <source>快速格式化(&amp;Q)</source>
        <translation>&amp;Quick format</translation>
    </message>
    <message>
        <source>开始(&amp;S)</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>驱动器：</source>
        <translation>Drive:</translation>
    </message>
    <message>
        <source>设备：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>容量：</source>
        <translation>Capacity:</translation>
    </message>
    <message>
        <source>文件系统(&amp;F)：</source>
        <translation>&amp;File system:</translation>
    </message>
    <message>
        <source>卷标(&amp;L)：</source>
        <translation>Volume &amp;label:</translation>
    </message>
    <message>
        <source>格式化将删除该驱动器上的所有数据。</source>
        <translation>Formatting erases all data on this drive.</translation>
    </message>
    <message>
        <source>系统缺少制作 FAT32 和 exFAT 文件系统的工具，无法格式化。</source>
        <translation>This system lacks the tools that make FAT32 and exFAT file systems, so it cannot format.</translation>
    </message>
    <message>
        <source>正在格式化，请勿拔出驱动器……</source>
        <translation>Formatting. Do not unplug the drive…</translation>
    </message>
    <message>
        <source>格式化将删除驱动器 %1 上的所有数据，且无法恢复。

确定要格式化吗？</source>
        <translation>Formatting erases all data on drive %1 for good.

Format it now?</translation>
    </message>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>UDisks2 没有响应，无法格式化。请关闭后重试。</source>
        <translation>UDisks2 did not answer, so nothing can be formatted. Close this and try again.</translation>
    </message>
    <message>
        <source>大多数车载音响只能读取 FAT32；FAT32 不能存放 4 GB 及以上的文件。</source>
        <translation>Most car stereos read only FAT32; FAT32 cannot hold a file of 4 GB or more.</translation>
    </message>
    <message numerus="yes">
        <source>格式化 %n 个驱动器</source>
        <translation>
            <numerusform>Format %n drive</numerusform>
            <numerusform>Format %n drives</numerusform>
        </translation>
    </message>
    <message>
        <source>总容量：</source>
        <translation>Total size:</translation>
    </message>
    <message>
        <source>格式化将删除这些驱动器上的所有数据。</source>
        <translation>Formatting erases all data on these drives.</translation>
    </message>
    <message>
        <source>正在格式化……</source>
        <translation>Formatting…</translation>
    </message>
    <message>
        <source>格式化将删除以下驱动器上的所有数据，且无法恢复：

%1

确定要格式化吗？</source>
        <translation>Formatting erases all data on these drives, for good:

%1

Format them?</translation>
    </message>
    <message>
        <source>%1:  %2</source>
        <translation>%1:  %2</translation>
    </message>
</context>
<context>
    <name>FoundListMenu</name>
    <message>
        <source>勾选此文件夹中的文件(&amp;F)</source>
        <translation>Tick the files of this &amp;folder</translation>
    </message>
    <message>
        <source>取消勾选此文件夹中的文件(&amp;U)</source>
        <translation>&amp;Untick the files of this folder</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>先选择来源文件的位置，然后右边列表中选择要搜索的磁盘或目录，设定搜索条件，点击搜索，右边列表显示查找到的影音文件，选中要复制的文件，并在左边列表选择要复制到的磁盘或目录，点击复制即可。</source>
        <translation>Pick a source, tick places on the right and file types, then click Search. Tick the files found and where to copy them on the left, then click Copy.</translation>
    </message>
    <message>
        <source>选择来源</source>
        <translation>Search in</translation>
    </message>
    <message>
        <source>本地目录</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>移动磁盘</source>
        <translation>Drives</translation>
    </message>
    <message>
        <source>网络资源</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>搜索条件</source>
        <translation>File types</translation>
    </message>
    <message>
        <source>输出选择</source>
        <translation>Copy to</translation>
    </message>
    <message>
        <source>搜索(&amp;S)</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>&amp;All</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>格盘(&amp;D)</source>
        <translation>&amp;Format</translation>
    </message>
    <message>
        <source>请选择来源和搜索条件。</source>
        <translation>Choose where to look and what for.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>68%</source>
        <comment>line height of the instructions below the buttons</comment>
        <translation>100%</translation>
    </message>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>跳过这些驱动器(&amp;S)</source>
        <translation>&amp;Skip these drives</translation>
    </message>
    <message>
        <source>仍然复制(&amp;Y)</source>
        <translation>Cop&amp;y anyway</translation>
    </message>
    <message>
        <source>取消(&amp;N)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>每255个分一个文件夹(&amp;G)</source>
        <translation>New folder every 255 (&amp;G)</translation>
    </message>
    <message>
        <source>仍然放在一个文件夹(&amp;Y)</source>
        <translation>&amp;Yes, one folder</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Mp3Switch</name>
    <message>
        <source>将把 FLAC/APE/WAV/M4A/AAC/OGG/OPUS/WMA/AIFF 转换为 MP3</source>
        <translation>FLAC/APE/WAV/M4A/AAC/OGG/OPUS/WMA/AIFF will be converted to MP3</translation>
    </message>
    <message>
        <source>复制时转换为MP3(&amp;M)</source>
        <translation>Convert to &amp;MP3 while copying</translation>
    </message>
</context>
<context>
    <name>Mp3Texts</name>
    <message numerus="yes">
        <source>%n个文件已转换为MP3</source>
        <translation>
            <numerusform>%n file converted to MP3</numerusform>
            <numerusform>%n files converted to MP3</numerusform>
        </translation>
    </message>
    <message>
        <source>以下文件无法转换：文件已损坏或格式不受支持</source>
        <translation>These files cannot be converted: damaged, or a format that is not supported</translation>
    </message>
</context>
<context>
    <name>RecordNotice</name>
    <message>
        <source>无法写入复制记录 %1：%2。
复制照常进行。</source>
        <translation>Cannot write the copy record %1: %2.
The copy goes on.</translation>
    </message>
</context>
<context>
    <name>ResultRow</name>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
</context>
<context>
    <name>SearchController</name>
    <message>
        <source>选择文件总大小：</source>
        <translation>Selected:</translation>
    </message>
    <message>
        <source>请选择搜索条件！</source>
        <translation>Tick a file type to search for!</translation>
    </message>
    <message>
        <source>请选择来源路径！</source>
        <translation>Tick a folder or drive to search!</translation>
    </message>
    <message numerus="yes">
        <source>正在搜索，已找到%n个文件</source>
        <translation>
            <numerusform>Searching: %n file found</numerusform>
            <numerusform>Searching: %n files found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已停止：共%1，%n个文件</source>
        <translation>
            <numerusform>Stopped: %1, %n file</numerusform>
            <numerusform>Stopped: %1, %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共找到%n个文件，总大小：%1</source>
        <translation>
            <numerusform>%n file found, size:%1</numerusform>
            <numerusform>%n files found, size:%1</numerusform>
        </translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>搜索(&amp;S)</source>
        <translation>&amp;Search</translation>
    </message>
</context>
<context>
    <name>SourcesController</name>
    <message>
        <source>普通版不能下载网络资源！</source>
        <translation>This edition cannot download from the network!</translation>
    </message>
</context>
<context>
    <name>StickLine</name>
    <message>
        <source>无卷标</source>
        <translation>no label</translation>
    </message>
    <message>
        <source>弹出</source>
        <translation>Eject</translation>
    </message>
</context>
<context>
    <name>StickPanel</name>
    <message>
        <source>各U盘复制情况</source>
        <translation>Each stick</translation>
    </message>
    <message>
        <source>返回文件列表(&amp;R)</source>
        <translation>Back to files (&amp;R)</translation>
    </message>
    <message>
        <source>已弹出，可以拔出</source>
        <translation>Ejected, can be pulled out</translation>
    </message>
    <message>
        <source>无法弹出：%1</source>
        <translation>Cannot eject: %1</translation>
    </message>
</context>
<context>
    <name>StickRow</name>
    <message>
        <source>%1 MB/s</source>
        <translation>%1 MB/s</translation>
    </message>
    <message>
        <source>%1 KB/s</source>
        <translation>%1 KB/s</translation>
    </message>
    <message>
        <source>剩余 %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>该U盘实际容量可能小于标称容量（扩容盘），数据不可靠</source>
        <translation>This drive may hold less than its stated capacity (counterfeit); its data is unreliable</translation>
    </message>
    <message>
        <source>已拔出</source>
        <translation>Removed</translation>
    </message>
    <message>
        <source>已满</source>
        <translation>Full</translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation>Verification failed</translation>
    </message>
    <message numerus="yes">
        <source>%n个文件失败</source>
        <translation>
            <numerusform>%n file failed</numerusform>
            <numerusform>%n files failed</numerusform>
        </translation>
    </message>
    <message>
        <source>完成，可以拔出</source>
        <translation>Done, safe to remove</translation>
    </message>
    <message>
        <source>已复制 %1，已存在 %2，失败 %3，已校验 %4</source>
        <translation>Copied %1, already there %2, failed %3, verified %4</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>转换中</source>
        <translation>Converting</translation>
    </message>
</context>
</TS>
