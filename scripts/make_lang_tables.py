#!/usr/bin/env python3
"""Writes the five language tables under resources/lang/.

Every table has 750 lines "NNNN,text" separated by CR LF, line N carrying
number N (the program finds a text by its line). The US table is single-byte
text without a byte-order mark, the others UTF-16LE with FF FE; the Korean
table's first line is a comment. Numbers without an entry below carry an
empty text. Run from the project root: python3 scripts/make_lang_tables.py
"""
import os

LINES = 750

# number: (Korean, English, simplified Chinese, traditional Chinese, Japanese)
TEXTS = {
    73: ("삭제", "Delete", "删除", "刪除", "削除"),
    74: ("자동 색보정", "Auto Color Correction", "自动色彩校正", "自動色彩校正", "自動色補正"),
    75: ("틀에 맞추기", "Fit to Frame", "适合相框", "符合相框", "フレームに合わせる"),
    76: ("문서 크기에 맞추기", "Fit to Document Size", "适合文档大小", "符合文件大小", "文書サイズに合わせる"),
    77: ("맨 앞으로 가저오기", "Bring to Front", "置于顶层", "移到最上層", "最前面へ移動"),
    78: ("맨 뒤로 보내기", "Send to Back", "置于底层", "移到最下層", "最背面へ移動"),
    79: ("PNG 편집", "Edit PNG", "编辑PNG", "編輯PNG", "PNG編集"),
    80: ("이미지로 속성변경", "Act as a Image", "转换为图像", "轉換為影像", "画像に変更"),
    81: ("클립아트로 속성변경", "Act as a ClipArt", "转换为剪贴画", "轉換為美工圖案", "クリップアートに変更"),
    121: ("자동 색보정", "Retouch On", "自动色彩校正", "自動色彩校正", "自動色補正"),
    122: ("보정 없음", "Retouch Off", "不校正", "不校正", "補正なし"),
    213: ("유테", "Border", "有边框", "有邊框", "縁あり"),
    214: ("무테", "Borderless", "无边框", "無邊框", "縁なし"),
    242: ("개체", "items", "个", "個", "個"),
    243: ("원본보기", "View Original", "查看原图", "檢視原圖", "元画像を表示"),
    244: ("Exif 정보보기", "View Exif Info", "查看Exif信息", "檢視Exif資訊", "Exif情報を表示"),
    245: ("선택", "Select", "选择", "選取", "選択"),
    246: ("해제", "Unselect", "取消选择", "取消選取", "選択解除"),
    247: ("삭제", "Delete", "删除", "刪除", "削除"),
    248: ("전체 선택(&A)", "Select All(&A)", "全选(&A)", "全選(&A)", "すべて選択(&A)"),
    249: ("전체 해제(&E)", "Unselect All(&E)", "全部取消(&E)", "全部取消(&E)", "すべて解除(&E)"),
    250: ("새로 고침(&R)", "Refresh(&R)", "刷新(&R)", "重新整理(&R)", "最新の情報に更新(&R)"),
    251: ("파일", "File", "文件", "檔案", "ファイル"),
    252: ("크기", "Size", "尺寸", "尺寸", "サイズ"),
    253: ("용량", "File Size", "容量", "容量", "容量"),
    254: ("해상도 저하", "Low Resolution", "分辨率过低", "解析度過低", "低解像度"),
    255: ("전체", "Total", "全部", "全部", "合計"),
    256: ("평균", "Average", "平均", "平均", "平均"),
    257: ("사진 정보", "Photo Info", "照片信息", "相片資訊", "写真情報"),
    258: ("인화 해상도", "Print resolution", "冲印分辨率", "沖印解析度", "プリント解像度"),
    259: ("인화 옵션", "Print Options", "冲印选项", "沖印選項", "プリントオプション"),
    260: ("인화 매수", "Copies", "冲印张数", "沖印張數", "プリント枚数"),
    261: ("매", "copies", "张", "張", "枚"),
    262: ("인화 크기", "Print Size", "冲印尺寸", "沖印尺寸", "プリントサイズ"),
    263: ("테두리", "Border", "边框", "邊框", "縁"),
    264: ("유테", "Border", "有边框", "有邊框", "縁あり"),
    265: ("무테", "Borderless", "无边框", "無邊框", "縁なし"),
    266: ("페이퍼풀", "Paper Full", "满版纸张", "滿版紙張", "用紙いっぱい"),
    267: ("이미지풀", "Image Full", "完整图像", "完整影像", "画像全体"),
    268: ("날짜 인쇄", "Date Print", "日期打印", "日期列印", "日付プリント"),
    269: ("촬영 날짜 넣기", "Print the shooting date", "打印拍摄日期", "列印拍攝日期", "撮影日を入れる"),
    270: ("색 보정", "Color Adjustment", "色彩调整", "色彩調整", "色調整"),
    271: ("보정", "Retouch", "修饰", "修飾", "補正"),
    272: ("취소", "Cancel", "取消", "取消", "キャンセル"),
    273: ("적용", "Apply", "应用", "套用", "適用"),
    274: ("해상도 :", "Resolution :", "分辨率 :", "解析度 :", "解像度 :"),
    275: ("픽셀", "pixels", "像素", "像素", "ピクセル"),
    276: ("용량 :", "File size :", "容量 :", "容量 :", "容量 :"),
    277: ("인화 옵션 -", "Print Options -", "冲印选项 -", "沖印選項 -", "プリントオプション -"),
    304: ("정보", "Information", "信息", "資訊", "情報"),
    311: ("문서파일은 회전이 안됩니다./n문서출력하실때 변경하셔야 합니다.",
          "Document files cannot be rotated./nPlease change it when you print the document.",
          "文档文件不能旋转。/n请在输出文档时更改。",
          "文件檔案無法旋轉。/n請在輸出文件時變更。",
          "文書ファイルは回転できません。/n文書を出力するときに変更してください。"),
    312: ("[파일속성]", "[File Attributes]", "[文件属性]", "[檔案屬性]", "[ファイル属性]"),
    313: ("파일 속성이 \"읽기전용\"으로 되어 있습니다. 탐색기에서 속성수정을 하신후, 다시 사용하시기 바랍니다.",
          "The file is set to \"Read-only\". Please change its attributes in the file manager and try again.",
          "文件属性为\"只读\"。请在资源管理器中修改属性后再使用。",
          "檔案屬性為\"唯讀\"。請在檔案總管中修改屬性後再使用。",
          "ファイルの属性が\"読み取り専用\"になっています。エクスプローラーで属性を変更してから、もう一度お使いください。"),
    314: ("선택된 파일(들)을 주문에서 제외하시겠습니까 ?", "Remove the selected file(s) from the order ?",
          "要从订单中移除所选文件吗 ?", "要從訂單中移除所選檔案嗎 ?", "選択したファイルを注文から外しますか ?"),
    315: ("선택된 ##개의 파일을 삭제하시겠습니까 ?", "Delete the ## selected file(s) ?",
          "要删除所选的 ## 个文件吗 ?", "要刪除所選的 ## 個檔案嗎 ?", "選択した ## 個のファイルを削除しますか ?"),
    316: ("날짜", "Date", "日期", "日期", "日付"),
    317: ("기종", "Camera", "机型", "機型", "機種"),
    328: ("출력 매수가 잘못되어 있습니다./n다시 입력하여 주시기 바랍니다.",
          "The number of prints is wrong./nPlease enter it again.",
          "冲印张数有误。/n请重新输入。", "沖印張數有誤。/n請重新輸入。",
          "プリント枚数が正しくありません。/nもう一度入力してください。"),
    332: ("[인쇄 매수]", "[Copies]", "[打印张数]", "[列印張數]", "[印刷枚数]"),
    333: ("원하시는 복사 매수를 설정하실 수 있습니다.", "You can set the number of copies you want.",
          "可以设置所需的张数。", "可以設定所需的張數。", "ご希望の枚数を設定できます。"),
    335: ("사진에 테두리를 넣습니다.", "Puts a border around the photo.",
          "为照片加上边框。", "為相片加上邊框。", "写真に縁を付けます。"),
    336: ("테두리가 없도록 사진을 설정합니다.", "Sets the photo without a border.",
          "将照片设置为无边框。", "將相片設定為無邊框。", "写真を縁なしに設定します。"),
    337: ("용지전체에 사진이 나오도록 설정합니다.", "Fills the whole paper with the photo.",
          "使照片铺满整张纸。", "使相片鋪滿整張紙。", "用紙全体に写真が入るように設定します。"),
    338: ("사진전체가 나올 수 있도록 조정합니다.", "Fits the whole photo on the paper.",
          "调整使整张照片完整显示。", "調整使整張相片完整顯示。", "写真全体が入るように調整します。"),
    533: ("오류", "Error", "错误", "錯誤", "エラー"),
    534: ("네트워크 오류가 발생하였거나, 잘못된 문서 형식입니다. /n/n재 시도후, 동일 증상이 발생하면, 관리자에게 문의바랍니다./n",
          "Document version was wrong /nNew version of software will be required. /n/nPlease contact the service center or internet home page, r/n",
          "发生网络错误，或文档格式错误。 /n/n重试后仍出现同样问题时，请联系管理员。/n",
          "發生網路錯誤，或文件格式錯誤。 /n/n重試後仍出現同樣問題時，請聯絡管理員。/n",
          "ネットワークエラーが発生したか、文書の形式が正しくありません。 /n/n再試行しても同じ症状が出る場合は、管理者にお問い合わせください。/n"),
    535: ("문서보안규격에 문제가 발생하였습니다.", "Copyright has wrong header size.",
          "文档安全规格出现问题。", "文件安全規格發生問題。", "文書セキュリティ規格に問題が発生しました。"),
    536: ("미리보기가 잘못 구성되어 있습니다./n/n새버전을 설치하셔서, 다시 사용하셔야 됩니다.",
          "The preview has wrong size /nNew version of software will be required. /n/nPlease contact the service center or internet home page.",
          "预览构成有误。/n/n请安装新版本后再使用。", "預覽構成有誤。/n/n請安裝新版本後再使用。",
          "プレビューの構成が正しくありません。/n/n新しいバージョンをインストールしてから、もう一度お使いください。"),
    537: ("페이지가 잘못된 사이즈로 저장되어 있습니다./n/n새버전을 설치하셔서, 다시 사용하셔야 됩니다.",
          "The page has wrong size /nNew version of software will be required. /n/nPlease contact the service center or internet home page.",
          "页面以错误的尺寸保存。/n/n请安装新版本后再使用。", "頁面以錯誤的尺寸儲存。/n/n請安裝新版本後再使用。",
          "ページが正しくないサイズで保存されています。/n/n新しいバージョンをインストールしてから、もう一度お使いください。"),
    539: ("페이지를 불러오는 중입니다...", "Loading the page...", "正在载入页面...", "正在載入頁面...", "ページを読み込んでいます..."),
    553: ("편집 현황", "Status", "编辑状态", "編輯狀態", "編集状況"),
    554: ("사용", "Used", "已用", "已用", "使用"),
    555: ("전체", "Total", "全部", "全部", "全体"),
    556: ("남음", "left", "剩余", "剩餘", "残り"),
    557: ("재단선", "Cutting Line", "裁切线", "裁切線", "裁断線"),
    558: ("페이지선", "Page Line", "页面线", "頁面線", "ページ線"),
    559: ("책등", "Spine", "书脊", "書背", "背表紙"),
    593: ("페이퍼풀", "Paper Full", "满版纸张", "滿版紙張", "用紙いっぱい"),
    594: ("이미지풀", "Image Full", "完整图像", "完整影像", "画像全体"),
    607: ("노 리사이즈", "No Resize", "不调整大小", "不調整大小", "リサイズなし"),
    608: ("이미지 자체의 해상도로 출력을 합니다.", "Prints at the picture's own resolution.",
          "以图像本身的分辨率输出。", "以影像本身的解析度輸出。", "画像そのものの解像度で出力します。"),
    621: ("앨범 CS", "Album CS", "相册 CS", "相簿 CS", "アルバム CS"),
    622: ("앨범 MC", "Album MC", "相册 MC", "相簿 MC", "アルバム MC"),
    623: ("앨범 PA", "Album PA", "相册 PA", "相簿 PA", "アルバム PA"),
    624: ("앨범 MN", "Album MN", "相册 MN", "相簿 MN", "アルバム MN"),
    625: ("롤스크린", "Roll Screen", "卷帘", "捲簾", "ロールスクリーン"),
    626: ("포토보드", "Photo Board", "照片板", "相片板", "フォトボード"),
    627: ("달력", "Calendar", "日历", "月曆", "カレンダー"),
    628: ("팬시 포토", "Fancy Photo", "精品照片", "精品相片", "ファンシーフォト"),
    629: ("증명사진", "ID Photo", "证件照", "證件照", "証明写真"),
    630: ("대형 인화", "Large Print", "大幅冲印", "大幅沖印", "大判プリント"),
    631: ("사진 인화", "Photo Print", "照片冲印", "相片沖印", "写真プリント"),
    632: ("퍼즐", "Photo Puzzle", "拼图", "拼圖", "パズル"),
    633: ("UV 인쇄", "UV Print", "UV打印", "UV列印", "UVプリント"),
    634: ("액자", "Photo Frame", "相框", "相框", "フォトフレーム"),
    635: ("게시판", "Bulletin Board", "公告板", "公佈欄", "掲示板"),
    636: ("포토 스탠드", "Photo Stand", "照片立架", "相片立架", "フォトスタンド"),
    637: ("포토 테이블", "Photo Table", "照片桌", "相片桌", "フォトテーブル"),
    638: ("카드", "Greeting Card", "贺卡", "賀卡", "グリーティングカード"),
    639: ("패키지", "Package", "套装", "套裝", "パッケージ"),
    640: ("베이비 카드", "Baby Card", "宝宝卡", "寶寶卡", "ベビーカード"),
    641: ("프리미엄 스탠드", "Premium Stand", "高级立架", "高級立架", "プレミアムスタンド"),
    642: ("스냅 사진", "Snap Print", "快照冲印", "快照沖印", "スナッププリント"),
    643: ("머그컵", "Mug Cup", "马克杯", "馬克杯", "マグカップ"),
    644: ("티셔츠", "T-Shirt", "T恤", "T恤", "Tシャツ"),
    645: ("셔플", "Shuffle", "随机组合", "隨機組合", "シャッフル"),
    646: ("스프링 포토북", "Spring Photo Book", "线圈相册", "線圈相簿", "リングフォトブック"),
    647: ("대형 인화 F", "Large Print F", "大幅冲印 F", "大幅沖印 F", "大判プリント F"),
    648: ("UV 인쇄 F", "UV Print F", "UV打印 F", "UV列印 F", "UVプリント F"),
    649: ("예비 상품", "Reserved product", "预留商品", "預留商品", "予備商品"),
    650: ("메탈 액세서리", "Metal Accessory", "金属饰品", "金屬飾品", "メタルアクセサリー"),
    651: ("캐릭터 포토보드", "Character Photo Board", "卡通照片板", "卡通相片板", "キャラクターフォトボード"),
    652: ("캐릭터 달력", "Character Calendar", "卡通日历", "卡通月曆", "キャラクターカレンダー"),
    653: ("사진 템플릿", "Photo Template", "照片模板", "相片範本", "写真テンプレート"),
    654: ("링 달력", "Ring Calendar", "线圈日历", "線圈月曆", "リングカレンダー"),
    655: ("예약", "Reserved", "保留", "保留", "予約"),
    656: ("인터넷 웹", "Internet Web", "网页", "網頁", "インターネットウェブ"),
    657: ("알 수 없음", "Unknown", "未知", "未知", "不明"),
    658: ("새 문서", "New Document", "新文档", "新文件", "新規文書"),
    659: ("문서 열기", "Open Document", "打开文档", "開啟文件", "文書を開く"),
    660: ("창 닫기", "Close Window", "关闭窗口", "關閉視窗", "ウィンドウを閉じる"),
    681: ("여기에 제목을 넣어주세요", "Please Insert title here", "请在此输入标题", "請在此輸入標題", "ここにタイトルを入れてください"),
    682: ("제목을 넣어주세요", "Please put the title", "请输入标题", "請輸入標題", "タイトルを入れてください"),
    683: ("내용을 넣어주세요", "Please put the text", "请输入内容", "請輸入內容", "内容を入れてください"),
    685: ("더블클릭", "Double-click", "双击", "按兩下", "ダブルクリック"),
    686: ("텍스트를 입력", "Enter text", "输入文字", "輸入文字", "テキストを入力"),
    705: ("속성편집", "Edit Properties", "编辑属性", "編輯屬性", "プロパティ編集"),
    711: ("바탕 화면", "Desktop", "桌面", "桌面", "デスクトップ"),
    712: ("내 컴퓨터", "Computer", "计算机", "電腦", "コンピューター"),
    713: ("새 폴더", "New Folder", "新建文件夹", "新資料夾", "新しいフォルダー"),
    714: ("파일 관리자에서 열기", "Open in File Manager", "在文件管理器中打开", "在檔案管理員中開啟", "ファイルマネージャーで開く"),
    715: ("잘라내기", "Cut", "剪切", "剪下", "切り取り"),
    716: ("복사", "Copy", "复制", "複製", "コピー"),
    717: ("붙여넣기", "Paste", "粘贴", "貼上", "貼り付け"),
    719: ("이름 바꾸기", "Rename", "重命名", "重新命名", "名前の変更"),
    721: ("'%s'을(를) 휴지통으로 옮기시겠습니까?", "Move '%s' to the trash?", "要将“%s”移到回收站吗？", "要將「%s」移到資源回收筒嗎？", "「%s」をごみ箱に移動しますか?"),
    722: ("'%s'이(가) 대상 폴더에 이미 있습니다./n둘 다 유지하시겠습니까? (새 항목에 번호를 붙입니다. 아니요: 건너뛰기)", "'%s' already exists in the target folder./nKeep both? (The new item gets a number. No: skip it.)", "目标文件夹中已存在“%s”。/n保留两者吗？（新项目将加上编号。否：跳过）", "目標資料夾中已有「%s」。/n要保留兩者嗎？（新項目會加上編號。否：略過）", "「%s」は移動先のフォルダーに既にあります。/n両方とも残しますか?（新しい項目に番号を付けます。いいえ: スキップ）"),
    723: ("폴더를 자기 자신이나 그 안의 폴더로 복사하거나 옮길 수 없습니다.", "A folder cannot be copied or moved into itself or into a folder inside it.", "不能将文件夹复制或移动到其自身或其子文件夹中。", "無法將資料夾複製或移動到其本身或其子資料夾中。", "フォルダーをそれ自体またはその中のフォルダーにコピーまたは移動することはできません。"),
    724: ("다음 항목을 복사하거나 옮기지 못했습니다:", "These items could not be copied or moved:", "以下项目无法复制或移动：", "下列項目無法複製或移動：", "次の項目をコピーまたは移動できませんでした:"),
    731: ("파일이 너무 많아 처음 3500개만 표시합니다.", "Too many files: only the first 3500 are listed.",
          "文件过多，仅列出前3500个。", "檔案過多，僅列出前3500個。", "ファイルが多すぎるため、最初の3500個のみ表示します。"),
    732: ("##개의 파일을 삭제하지 못했습니다.", "## file(s) could not be deleted.", "##个文件无法删除。",
          "##個檔案無法刪除。", "##個のファイルを削除できませんでした。"),
    736: ("장", "", "张", "張", "枚"),
    749: ("객체 복사", "Copy Object", "复制对象", "複製物件", "オブジェクトをコピー"),
}

# Languages in table order: file suffix, column of TEXTS.
LANGS = [("US", 1), ("CH", 2), ("TW", 3), ("JP", 4), ("KR", 0)]


def table_lines(column, korean):
    lines = []
    for n in range(1, LINES + 1):
        if n == 1 and korean:
            lines.append("//Brevano Korean language table")
            continue
        text = TEXTS[n][column] if n in TEXTS else ""
        lines.append("%04d,%s" % (n, text))
    return lines


def main():
    out_dir = os.path.join("resources", "lang")
    os.makedirs(out_dir, exist_ok=True)
    for suffix, column in LANGS:
        text = "".join(line + "\r\n" for line in table_lines(column, suffix == "KR"))
        if suffix == "US":
            data = text.encode("ascii")
        else:
            data = b"\xff\xfe" + text.encode("utf-16-le")
        with open(os.path.join(out_dir, "Quillfen_Lang_%s.txt" % suffix), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
