<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AccountRoles</name>
    <message>
        <source>未能修改帐号%1的数据库角色：%2</source>
        <translation>Could not change the database role of account %1: %2</translation>
    </message>
</context>
<context>
    <name>CollabCommands</name>
    <message>
        <source>共享成功。</source>
        <translation>Shared.</translation>
    </message>
    <message>
        <source>提醒设置成功。</source>
        <translation>Reminder set.</translation>
    </message>
    <message>
        <source>执行成功。</source>
        <translation>Done.</translation>
    </message>
</context>
<context>
    <name>CollabDialog</name>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>将以下文件：</source>
        <translation>The following files:</translation>
    </message>
</context>
<context>
    <name>ConflictRetry</name>
    <message>
        <source>其他用户正在同时修改这些数据，操作未能完成，请稍后重试。</source>
        <translation>Other users are changing the same data at this moment; the operation was not done. Please try again shortly.</translation>
    </message>
</context>
<context>
    <name>ContentCheck</name>
    <message>
        <source>无法读出内容：%1</source>
        <translation>the content cannot be read: %1</translation>
    </message>
    <message>
        <source>内容与写入时的校验和不符（应为 %1，读出 %2）</source>
        <translation>the content does not match the checksum written with it (expected %1, read %2)</translation>
    </message>
</context>
<context>
    <name>ContentStore</name>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>无法保存文档内容：%1</source>
        <translation>Cannot save the document content: %1</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>无法保存文档内容的分块：%1</source>
        <translation>Cannot save a block of the document content: %1</translation>
    </message>
</context>
<context>
    <name>DatabaseBackup</name>
    <message>
        <source>已清除之前中断的恢复留在 %1 中的内容；</source>
        <translation>cleared what an interrupted restore had left in %1; </translation>
    </message>
    <message>
        <source>%1 已恢复，但无法更新到本版本：%2；%3</source>
        <translation>%1 was restored but cannot be brought up to this version: %2; %3</translation>
    </message>
    <message>
        <source>%1 已恢复，但无法检查：%2；%3</source>
        <translation>%1 was restored but cannot be checked: %2; %3</translation>
    </message>
    <message>
        <source>数据库 %1 的恢复没有完成：其中的内容不完整或没有检查。再运行 pelmoractl restore 即可（会先清除这些内容）</source>
        <translation>the restore into the database %1 did not finish: what it holds is incomplete or unchecked. Run pelmoractl restore again (it clears this first)</translation>
    </message>
    <message>
        <source>另一个 pelmoractl restore 正在恢复到数据库 %1；等它结束后再运行</source>
        <translation>another pelmoractl restore is restoring into the database %1; run again when it has ended</translation>
    </message>
    <message>
        <source>%1 不是普通文件；备份只从普通文件恢复</source>
        <translation>%1 is not a regular file; a backup is restored only from a regular file</translation>
    </message>
</context>
<context>
    <name>DeptEditing</name>
    <message>
        <source>记录不存在。</source>
        <translation>The record does not exist.</translation>
    </message>
    <message>
        <source>排序必须为数字。</source>
        <translation>The sort order must be a number.</translation>
    </message>
    <message>
        <source>部门名称不能为空。</source>
        <translation>The department name cannot be empty.</translation>
    </message>
    <message>
        <source>部门名称不能超过25个字符。</source>
        <translation>The department name cannot be longer than 25 characters.</translation>
    </message>
    <message>
        <source>上级分类不能为本身。</source>
        <translation>An item cannot be its own parent.</translation>
    </message>
    <message>
        <source>上级部门不存在。</source>
        <translation>The parent department does not exist.</translation>
    </message>
    <message>
        <source>新增成功。</source>
        <translation>Added.</translation>
    </message>
    <message>
        <source>上级部门不能为本部门的下级部门。</source>
        <translation>The parent department cannot be one of its own subdepartments.</translation>
    </message>
    <message>
        <source>保存成功。</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>该分类下有子类。不允许删除。</source>
        <translation>This item has subitems. It cannot be deleted.</translation>
    </message>
    <message>
        <source>该分类下有用户。不允许删除。</source>
        <translation>This department has users. It cannot be deleted.</translation>
    </message>
    <message>
        <source>执行成功。</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>部门路径错误：</source>
        <translation>Wrong department path: </translation>
    </message>
    <message>
        <source>确定删除吗？</source>
        <translation>Delete?</translation>
    </message>
</context>
<context>
    <name>DesktopOpen</name>
    <message>
        <source>无法启动 xdg-open 来打开“%1”：%2</source>
        <translation>Cannot start xdg-open to open “%1”: %2</translation>
    </message>
    <message>
        <source>系统没有可以打开“%1”的默认程序</source>
        <translation>The system has no default program to open “%1”</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>DesktopUtilities</name>
    <message>
        <source>无法打开 ’%1’</source>
        <translation>Cannot open ‘%1’</translation>
    </message>
    <message>
        <source>未找到计算器程序。</source>
        <translation>No calculator program was found.</translation>
    </message>
    <message>
        <source>无法启动计算器：%1</source>
        <translation>Cannot start the calculator: %1</translation>
    </message>
</context>
<context>
    <name>DictionaryEditing</name>
    <message>
        <source>功能权限</source>
        <translation>Function Rights</translation>
    </message>
    <message>
        <source>功能权限结构</source>
        <translation>Function rights</translation>
    </message>
    <message>
        <source>权限名称</source>
        <translation>Right name</translation>
    </message>
    <message>
        <source>上级分类</source>
        <translation>Parent</translation>
    </message>
    <message>
        <source>新增功能权限</source>
        <translation>New Function Right</translation>
    </message>
    <message>
        <source>修改功能权限信息</source>
        <translation>Edit Function Right</translation>
    </message>
    <message>
        <source>功能权限名称不能为空。</source>
        <translation>The right name cannot be empty.</translation>
    </message>
    <message>
        <source>确定删除此权限吗？</source>
        <translation>Delete this right?</translation>
    </message>
    <message>
        <source>当前权限下存在子权限。请先删除子权限后再删除此权限。</source>
        <translation>This right has subrights. Delete them first, then delete this right.</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System Parameters</translation>
    </message>
    <message>
        <source>参数结构</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>参数名称</source>
        <translation>Parameter name</translation>
    </message>
    <message>
        <source>上级参数</source>
        <translation>Parent parameter</translation>
    </message>
    <message>
        <source>新增参数</source>
        <translation>New Parameter</translation>
    </message>
    <message>
        <source>修改参数信息</source>
        <translation>Edit Parameter</translation>
    </message>
    <message>
        <source>参数名称不能为空。</source>
        <translation>The parameter name cannot be empty.</translation>
    </message>
    <message>
        <source>确定删除此参数吗？</source>
        <translation>Delete this parameter?</translation>
    </message>
    <message>
        <source>当前参数下存在子参数。请先删除子参数后再删除此参数。</source>
        <translation>This parameter has subparameters. Delete them first, then delete this parameter.</translation>
    </message>
    <message>
        <source>记录不存在。</source>
        <translation>The record does not exist.</translation>
    </message>
    <message>
        <source>排序必须为数值。值越大越靠前。</source>
        <translation>The sort order must be a number. Higher numbers come first.</translation>
    </message>
    <message>
        <source>名称不能超过25个字符，描述不能超过100个字符。</source>
        <translation>The name cannot be longer than 25 characters and the description not longer than 100.</translation>
    </message>
    <message>
        <source>上级分类不能为本身。</source>
        <translation>An item cannot be its own parent.</translation>
    </message>
    <message>
        <source>上级分类不存在。</source>
        <translation>The parent does not exist.</translation>
    </message>
    <message>
        <source>上级分类不能为本身的下级。</source>
        <translation>The parent cannot be one of the item&apos;s own subitems.</translation>
    </message>
    <message>
        <source>新增成功。</source>
        <translation>Added.</translation>
    </message>
    <message>
        <source>修改成功。</source>
        <translation>Changed.</translation>
    </message>
    <message>
        <source>此参数不允许删除。</source>
        <translation>This parameter cannot be deleted.</translation>
    </message>
    <message>
        <source>删除成功。</source>
        <translation>Deleted.</translation>
    </message>
</context>
<context>
    <name>DocumentCopy</name>
    <message>
        <source>正在复制......</source>
        <translation>Copying...</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>目标目录不能为空。</source>
        <translation>Choose a target folder.</translation>
    </message>
    <message>
        <source>对不起，只能复制至你自己的文件夹。</source>
        <translation>Sorry, documents can only be copied into your own folders.</translation>
    </message>
    <message>
        <source>对不起，你没有复制此文档的权限：</source>
        <translation>Sorry, you have no right to copy this document: </translation>
    </message>
    <message>
        <source>复制成功。</source>
        <translation>Copied.</translation>
    </message>
</context>
<context>
    <name>DocumentDetailPanel</name>
    <message>
        <source>文档属性</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>操作记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>版本关联</source>
        <translation>Versions</translation>
    </message>
    <message>
        <source>公共列表</source>
        <translation>Public Folders</translation>
    </message>
    <message>
        <source>共享用户</source>
        <translation>Shared With</translation>
    </message>
    <message>
        <source>消息提醒</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>操作帐号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>操作内容</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>操作时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>删除记录</source>
        <translation>Delete Records</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>最后更新时间</source>
        <translation>Last updated</translation>
    </message>
    <message>
        <source>创建者</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>默认版本</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>原始版本</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>删除文档</source>
        <translation>Delete Document</translation>
    </message>
    <message>
        <source>下载文档</source>
        <translation>Download Document</translation>
    </message>
    <message>
        <source>导入文档</source>
        <translation>Import Documents</translation>
    </message>
    <message>
        <source>公共文件夹ID</source>
        <translation>Public folder ID</translation>
    </message>
    <message>
        <source>所在公共文件夹</source>
        <translation>Public folder</translation>
    </message>
    <message>
        <source>加入时间</source>
        <translation>Added</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>移除公共文件夹</source>
        <translation>Remove from Public Folder</translation>
    </message>
    <message>
        <source>加入公共文件夹</source>
        <translation>Add to Public Folder</translation>
    </message>
    <message>
        <source>刷新文件夹列表</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>帐号(姓名)</source>
        <translation>Account (name)</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>共享时间</source>
        <translation>Shared on</translation>
    </message>
    <message>
        <source>删除共享</source>
        <translation>Remove Share</translation>
    </message>
    <message>
        <source>新增共享</source>
        <translation>New Share</translation>
    </message>
    <message>
        <source>消息类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>消息摘要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>提醒时间</source>
        <translation>Reminder time</translation>
    </message>
    <message>
        <source>已查看</source>
        <translation>Seen</translation>
    </message>
    <message>
        <source>新增提醒</source>
        <translation>New Reminder</translation>
    </message>
    <message>
        <source>删除提醒</source>
        <translation>Delete Reminder</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>文档分类：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>文件名(*)：</source>
        <translation>File name (*):</translation>
    </message>
    <message>
        <source>创建时间(*)：</source>
        <translation>Created (*):</translation>
    </message>
    <message>
        <source>关键字(*)：</source>
        <translation>Keywords (*):</translation>
    </message>
    <message>
        <source>创建者：</source>
        <translation>Creator:</translation>
    </message>
    <message>
        <source>文件大小：</source>
        <translation>File size:</translation>
    </message>
    <message>
        <source>备注信息：</source>
        <translation>Notes:</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>此记录不存在。</source>
        <translation>This record does not exist.</translation>
    </message>
    <message>
        <source>该文档非默认版本。</source>
        <translation>This document is not the default version.</translation>
    </message>
    <message>
        <source>附加文档</source>
        <translation>Attachment</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>定时提醒</source>
        <translation>Scheduled</translation>
    </message>
    <message>
        <source>即时提醒</source>
        <translation>Immediate</translation>
    </message>
</context>
<context>
    <name>DocumentDetails</name>
    <message>
        <source>确定删除选中的访问记录吗？(仅文档创建者与管理员拥有此权限)</source>
        <translation>Delete the selected history records? (Only the document&apos;s creator and administrators may.)</translation>
    </message>
    <message>
        <source>确定移除选中的公共文件夹吗？(仅管理员与文档创建者拥有此权限，文档被公共文件夹锁定不能被移除。)</source>
        <translation>Remove the document from the selected public folders? (Only administrators and the document&apos;s creator may; a document locked by a public folder cannot be removed from it.)</translation>
    </message>
    <message>
        <source>确定删除选中的记录吗？(如果文档被锁定,则不能被删除。)</source>
        <translation>Delete the selected records? (Records of a locked document cannot be deleted.)</translation>
    </message>
    <message>
        <source>确定删除选中的记录吗？)</source>
        <translation>Delete the selected records?</translation>
    </message>
    <message>
        <source>对不起，您没有导入文档的权限。</source>
        <translation>Sorry, you have no right to import documents.</translation>
    </message>
    <message>
        <source>执行成功。</source>
        <translation>Done.</translation>
    </message>
</context>
<context>
    <name>DocumentDownload</name>
    <message>
        <source>位置：%1    创建时间：%2    最后更新：%3</source>
        <translation>Location: %1    Created: %2    Last updated: %3</translation>
    </message>
    <message>
        <source>当前版本：%1 (默认版本)</source>
        <translation>Version: %1 (default)</translation>
    </message>
    <message>
        <source>当前版本：%1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>暂不支持此文档类型。</source>
        <translation>This document type is not supported yet.</translation>
    </message>
    <message>
        <source>此文档已经打开。</source>
        <translation>This document is already open.</translation>
    </message>
</context>
<context>
    <name>DocumentDrop</name>
    <message>
        <source>对不起，只能导入至你自己的文件夹。</source>
        <translation>Sorry, documents can only be imported into your own folders.</translation>
    </message>
</context>
<context>
    <name>DocumentFromTemplate</name>
    <message>
        <source>对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。</source>
        <translation>Sorry, you have no right to store documents in the public template library (ask your system administrator).</translation>
    </message>
    <message>
        <source>对不起，你没有将文档存储至空白模板库的权限(请与系统管理员联系)。</source>
        <translation>Sorry, you have no right to store documents in the blank template library (ask your system administrator).</translation>
    </message>
    <message>
        <source>文档名称不能为空。</source>
        <translation>The document name cannot be empty.</translation>
    </message>
    <message>
        <source>文档存储目录不能为空。</source>
        <translation>Choose a folder to store the document in.</translation>
    </message>
    <message>
        <source>请先选定需要创建的文档类型。</source>
        <translation>Choose the type of document to create first.</translation>
    </message>
    <message>
        <source>要创建的文档类型不存在。</source>
        <translation>The document type to create does not exist.</translation>
    </message>
    <message>
        <source>暂不支持此文档类型。</source>
        <translation>This document type is not supported yet.</translation>
    </message>
    <message>
        <source>存储目录不存在。</source>
        <translation>The folder to store in does not exist.</translation>
    </message>
    <message>
        <source>此文档已经打开。</source>
        <translation>This document is already open.</translation>
    </message>
</context>
<context>
    <name>DocumentHandOver</name>
    <message>
        <source>无法读取文档：</source>
        <translation>Cannot read the document: </translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法打开 ’%1’</source>
        <translation>Cannot open ‘%1’</translation>
    </message>
    <message>
        <source>要把文档保存到一个文件夹吗?</source>
        <translation>Save the document to a folder?</translation>
    </message>
    <message>
        <source>选择保存文档的文件夹</source>
        <translation>Choose the Folder to Save the Document In</translation>
    </message>
    <message>
        <source>文档已保存到：</source>
        <translation>The document was saved to: </translation>
    </message>
</context>
<context>
    <name>DocumentImport</name>
    <message>
        <source>成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>不允许导入.lnk文件。</source>
        <translation>.lnk files cannot be imported.</translation>
    </message>
    <message>
        <source>未找到此文档。</source>
        <translation>The document was not found.</translation>
    </message>
    <message>
        <source>导入目录不能为空。</source>
        <translation>Choose a folder to import into.</translation>
    </message>
    <message>
        <source>需添加要上传的文档。</source>
        <translation>Add the documents to upload.</translation>
    </message>
    <message>
        <source>对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。</source>
        <translation>Sorry, you have no right to store documents in the public template library (ask your system administrator).</translation>
    </message>
    <message>
        <source>对不起，你没有将文档存储至空白模板库的权限(请与系统管理员联系)。</source>
        <translation>Sorry, you have no right to store documents in the blank template library (ask your system administrator).</translation>
    </message>
    <message>
        <source>文件正被其他程序使用。</source>
        <translation>The file is in use by another program.</translation>
    </message>
    <message>
        <source>文件是空的或不存在。</source>
        <translation>The file is empty or does not exist.</translation>
    </message>
</context>
<context>
    <name>DocumentMove</name>
    <message>
        <source>文件夹不能为空。</source>
        <translation>Choose a folder.</translation>
    </message>
    <message>
        <source>对不起，只能转移至你自己的文件夹。</source>
        <translation>Sorry, documents can only be moved into your own folders.</translation>
    </message>
    <message>
        <source>对不起，你没有转移此文档的权限：</source>
        <translation>Sorry, you have no right to move this document: </translation>
    </message>
    <message>
        <source>转移成功。</source>
        <translation>Moved.</translation>
    </message>
</context>
<context>
    <name>DocumentProperties</name>
    <message>
        <source>*号为必填项。</source>
        <translation>Fields marked * are required.</translation>
    </message>
    <message>
        <source>导入日期必须为日期型（如2010-9-6）。</source>
        <translation>The import date must be a date (such as 2010-9-6).</translation>
    </message>
    <message>
        <source>无此记录。</source>
        <translation>No such record.</translation>
    </message>
    <message>
        <source>对不起，你没有修改权限(仅文档创建者与管理员拥有此权限)。</source>
        <translation>Sorry, you have no right to change this (only the document&apos;s creator and administrators may).</translation>
    </message>
    <message>
        <source>执行成功。</source>
        <translation>Done.</translation>
    </message>
</context>
<context>
    <name>DocumentRename</name>
    <message>
        <source>文件名不能为空。</source>
        <translation>The file name cannot be empty.</translation>
    </message>
    <message>
        <source>此文档已被锁定，不能重命名。</source>
        <translation>This document is locked and cannot be renamed.</translation>
    </message>
    <message>
        <source>对不起，你没有重命名此文档的权限。</source>
        <translation>Sorry, you have no right to rename this document.</translation>
    </message>
    <message>
        <source>此文档不存在。</source>
        <translation>This document does not exist.</translation>
    </message>
    <message>
        <source>重命名成功。</source>
        <translation>Renamed.</translation>
    </message>
    <message>
        <source>此模板不存在。</source>
        <translation>This template does not exist.</translation>
    </message>
    <message>
        <source>不允许重命名别人创建的模板。</source>
        <translation>Templates created by others cannot be renamed.</translation>
    </message>
</context>
<context>
    <name>DocumentSave</name>
    <message>
        <source>当前版本号：%1 (默认版本)</source>
        <translation>Version: %1 (default)</translation>
    </message>
    <message>
        <source>此文档在您打开之后已被其他用户修改并保存，保存将覆盖其修改。<byte value="xd"/>
是否将您的修改另存为新版本?</source>
        <translation>Another user has changed and saved this document since you opened it; saving would overwrite their changes.<byte value="xd"/>
Save your changes as a new version instead?</translation>
    </message>
    <message>
        <source>当前版本号：%1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>此文档不存在。</source>
        <translation>This document does not exist.</translation>
    </message>
</context>
<context>
    <name>DocumentVersions</name>
    <message>
        <source>该文档的默认版本已被共享，不能更改其默认版本。</source>
        <translation>The default version of this document is shared; its default version cannot be changed.</translation>
    </message>
    <message>
        <source>此文档不存在。</source>
        <translation>This document does not exist.</translation>
    </message>
    <message>
        <source>附加文档不允许设置为默认版本。</source>
        <translation>An attachment cannot be made the default version.</translation>
    </message>
    <message>
        <source>默认版本设置成功。</source>
        <translation>Default version set.</translation>
    </message>
    <message>
        <source>确定删除选中的记录吗？(仅文档创建者与管理员拥有此权限) <byte value="xd"/>
注：如果文档被锁定、为初始版本或为默认版本，则不能被删除。</source>
        <translation>Delete the selected records? (Only the document&apos;s creator and administrators may.)<byte value="xd"/>
Note: a locked, original or default version cannot be deleted.</translation>
    </message>
</context>
<context>
    <name>FallbackOfficeHost</name>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>此窗口已经打开了一个文档。</source>
        <translation>This window already has a document open.</translation>
    </message>
    <message>
        <source>无法打开 %1。</source>
        <translation>Cannot open %1.</translation>
    </message>
    <message>
        <source>没有打开的文档。</source>
        <translation>No document is open.</translation>
    </message>
    <message>
        <source>文档在系统默认程序中编辑，无法显示或隐藏修订留痕。</source>
        <translation>The document is edited in the system&apos;s default program; tracked changes cannot be shown or hidden.</translation>
    </message>
</context>
<context>
    <name>FolderCommands</name>
    <message>
        <source>新增文件夹</source>
        <translation>New Folder</translation>
    </message>
    <message>
        <source>新增公共文件夹</source>
        <translation>New Public Folder</translation>
    </message>
    <message>
        <source>文件夹属性</source>
        <translation>Folder Properties</translation>
    </message>
</context>
<context>
    <name>FolderEditing</name>
    <message>
        <source>记录不存在。</source>
        <translation>The record does not exist.</translation>
    </message>
    <message>
        <source>确定删除此分类吗？</source>
        <translation>Delete this item?</translation>
    </message>
    <message>
        <source>确定删除此文件夹吗？</source>
        <translation>Delete this folder?</translation>
    </message>
    <message>
        <source>新增成功,继续新增?</source>
        <translation>Added. Add another?</translation>
    </message>
    <message>
        <source>排序不能为空。</source>
        <translation>The sort order cannot be empty.</translation>
    </message>
    <message>
        <source>排序只能填写0-65536之间的数字。</source>
        <translation>The sort order must be a number from 0 to 65536.</translation>
    </message>
    <message>
        <source>排序数字不能大于65536。</source>
        <translation>The sort order cannot be greater than 65536.</translation>
    </message>
    <message>
        <source>文件夹名称不能为空。</source>
        <translation>The folder name cannot be empty.</translation>
    </message>
    <message>
        <source>上级文件夹不能为空。</source>
        <translation>Choose a parent folder.</translation>
    </message>
    <message>
        <source>上级文件夹不能为本身。</source>
        <translation>A folder cannot be its own parent.</translation>
    </message>
    <message>
        <source>上级文件夹不存在。</source>
        <translation>The parent folder does not exist.</translation>
    </message>
    <message>
        <source>修改成功。</source>
        <translation>Changed.</translation>
    </message>
    <message>
        <source>公共文件夹名称不能为空。</source>
        <translation>The public folder name cannot be empty.</translation>
    </message>
    <message>
        <source>上级公共文件夹不能为本身。</source>
        <translation>A public folder cannot be its own parent.</translation>
    </message>
    <message>
        <source>不允许将上级公共文件夹移至子公共文件夹。</source>
        <translation>A public folder cannot be moved into one of its own subfolders.</translation>
    </message>
    <message>
        <source>上级公共文件夹不存在。</source>
        <translation>The parent public folder does not exist.</translation>
    </message>
    <message>
        <source>用户[%1]不存在。</source>
        <translation>User [%1] does not exist.</translation>
    </message>
    <message>
        <source>当前文件夹下存在子文件夹。请先删除子文件夹后再删除此文件夹。</source>
        <translation>This folder has subfolders. Delete them first, then delete this folder.</translation>
    </message>
    <message>
        <source>该分类项存在业务文档，不允许删除。</source>
        <translation>This folder holds documents and cannot be deleted.</translation>
    </message>
    <message>
        <source>删除成功。</source>
        <translation>Deleted.</translation>
    </message>
    <message>
        <source>当前公共文件夹下存在子文件夹。请先删除子文件夹后再删除此公共文件夹。</source>
        <translation>This public folder has subfolders. Delete them first, then delete this public folder.</translation>
    </message>
    <message>
        <source>该公共文件夹下存在共享文档，不允许删除。</source>
        <translation>This public folder holds shared documents and cannot be deleted.</translation>
    </message>
</context>
<context>
    <name>FolderEditor</name>
    <message>
        <source>公共文件夹</source>
        <translation>Public Folders</translation>
    </message>
    <message>
        <source>数字越大越靠前,0-65536之间</source>
        <translation>Higher numbers come first, 0 to 65536</translation>
    </message>
    <message>
        <source>文件夹名称</source>
        <translation>Folder name</translation>
    </message>
    <message>
        <source>上级文件夹</source>
        <translation>Parent folder</translation>
    </message>
    <message>
        <source>上级文件区</source>
        <translation>Parent folder</translation>
    </message>
    <message>
        <source>描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>排序</source>
        <translation>Sort order</translation>
    </message>
    <message>
        <source>自定义%1</source>
        <translation>Custom %1</translation>
    </message>
</context>
<context>
    <name>FolderMembers</name>
    <message>
        <source>公共文件夹创建者不能移除。</source>
        <translation>The public folder&apos;s creator cannot be removed.</translation>
    </message>
    <message>
        <source>您无权进行成员管理。</source>
        <translation>You have no right to manage members.</translation>
    </message>
    <message>
        <source>记录不存在。</source>
        <translation>The record does not exist.</translation>
    </message>
    <message>
        <source>保存成功。</source>
        <translation>Saved.</translation>
    </message>
</context>
<context>
    <name>FolderTargetDialog</name>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>FolderTreePane</name>
    <message>
        <source>展开</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>新建文件夹</source>
        <translation>New Folder</translation>
    </message>
    <message>
        <source>文件夹属性</source>
        <translation>Folder Properties</translation>
    </message>
    <message>
        <source>删除文件夹</source>
        <translation>Delete Folder</translation>
    </message>
    <message>
        <source>刷新文件夹</source>
        <translation>Refresh Folders</translation>
    </message>
    <message>
        <source>新窗口打开</source>
        <translation>Open in New Window</translation>
    </message>
    <message>
        <source>收缩</source>
        <translation>Collapse</translation>
    </message>
</context>
<context>
    <name>FolderTrees</name>
    <message>
        <source>我的共享</source>
        <translation>My Shares</translation>
    </message>
    <message>
        <source>我共享给别人</source>
        <translation>Shared by Me</translation>
    </message>
    <message>
        <source>别人共享给我</source>
        <translation>Shared with Me</translation>
    </message>
    <message>
        <source>我的提醒文档</source>
        <translation>My Reminders</translation>
    </message>
    <message>
        <source>回收站</source>
        <translation>Recycle Bin</translation>
    </message>
    <message>
        <source>我的文件夹</source>
        <translation>My Folders</translation>
    </message>
    <message>
        <source>公共文件夹</source>
        <translation>Public Folders</translation>
    </message>
    <message>
        <source>部门列表</source>
        <translation>Departments</translation>
    </message>
    <message>
        <source>组织架构</source>
        <translation>Organization</translation>
    </message>
</context>
<context>
    <name>HttpGetText</name>
    <message>
        <source>服务器连接失败,请检查网络设置。</source>
        <translation>Cannot connect to the server. Check the network settings.</translation>
    </message>
    <message>
        <source>服务器地址不能为空。</source>
        <translation>The server address cannot be empty.</translation>
    </message>
    <message>
        <source>“%1”不是以http://或https://开头的网址。</source>
        <translation>“%1” is not an address starting with http:// or https://.</translation>
    </message>
    <message>
        <source>无法从%1读取证书。</source>
        <translation>Cannot read the certificate from %1.</translation>
    </message>
</context>
<context>
    <name>LibreOfficeBridge</name>
    <message>
        <source>LibreOffice 处理“%1”用了 %2 秒仍未完成，已将其结束并重新启动。</source>
        <translation>LibreOffice was still working on “%1” after %2 seconds; it was ended and restarted.</translation>
    </message>
    <message>
        <source>LibreOffice 仍在打开一个已取消的文档，完成后即继续，请稍候...</source>
        <translation>LibreOffice is still opening a cancelled document and will go on when it is done, please wait...</translation>
    </message>
    <message>
        <source>正在用 LibreOffice 打开文档，请稍候...</source>
        <translation>Opening the document in LibreOffice, please wait...</translation>
    </message>
    <message>
        <source>LibreOffice 正在保存文档，请稍候...</source>
        <translation>LibreOffice is saving the document, please wait...</translation>
    </message>
    <message>
        <source>正在等待 LibreOffice，请稍候...</source>
        <translation>Waiting for LibreOffice, please wait...</translation>
    </message>
    <message>
        <source>程序中缺少 LibreOffice 桥接脚本。</source>
        <translation>The program is missing its LibreOffice bridge script.</translation>
    </message>
    <message>
        <source>无法创建 %1 所在的目录。</source>
        <translation>Cannot create the folder of %1.</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>没有安装 LibreOffice（缺少 %1）。</source>
        <translation>LibreOffice is not installed (%1 is missing).</translation>
    </message>
    <message>
        <source>缺少 %1。</source>
        <translation>%1 is missing.</translation>
    </message>
    <message>
        <source>%1 缺少 uno 模块（python3-uno）。</source>
        <translation>%1 has no uno module (python3-uno).</translation>
    </message>
    <message>
        <source>无法启动 LibreOffice 桥接进程（%1）：%2</source>
        <translation>Cannot start the LibreOffice bridge process (%1): %2</translation>
    </message>
    <message>
        <source>LibreOffice 拒绝了请求。</source>
        <translation>LibreOffice refused the request.</translation>
    </message>
    <message>
        <source>LibreOffice 桥接进程意外结束</source>
        <translation>The LibreOffice bridge process ended unexpectedly</translation>
    </message>
    <message>
        <source>LibreOffice 没有响应（“%1”超过 %2 秒），已将其结束并重新启动。</source>
        <translation>LibreOffice did not answer (“%1” took over %2 seconds); it was ended and restarted.</translation>
    </message>
    <message>
        <source>已取消。</source>
        <translation>Cancelled.</translation>
    </message>
</context>
<context>
    <name>LibreOfficeHost</name>
    <message>
        <source>LibreOffice 已意外结束，文档中未保存的修改已丢失。</source>
        <translation>LibreOffice ended unexpectedly; the unsaved changes to the document are lost.</translation>
    </message>
    <message>
        <source>文档本身设置为以只读方式打开（建议只读或写保护），所做的修改不能保存。</source>
        <translation>The document itself asks to be opened read-only (read-only recommended or write-protected); changes cannot be saved.</translation>
    </message>
    <message>
        <source>文档的文件不可写入，文档以只读方式打开，所做的修改不能保存。</source>
        <translation>The document&apos;s file cannot be written, so it was opened read-only; changes cannot be saved.</translation>
    </message>
    <message>
        <source>LibreOffice 以只读方式打开了文档，所做的修改不能保存。</source>
        <translation>LibreOffice opened the document read-only; changes cannot be saved.</translation>
    </message>
    <message>
        <source>LibreOffice 桥接进程已不存在。</source>
        <translation>The LibreOffice bridge process is gone.</translation>
    </message>
    <message>
        <source>没有打开的文档。</source>
        <translation>No document is open.</translation>
    </message>
    <message>
        <source>此窗口已经打开了一个文档。</source>
        <translation>This window already has a document open.</translation>
    </message>
    <message>
        <source>没有能打开“%1”类文档的 Office 程序。</source>
        <translation>No office program can open “%1” documents.</translation>
    </message>
    <message>
        <source>文件 %1 不存在。</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <source>LibreOffice 不能按原格式（%1）保存此文档，文档以只读方式打开，所做的修改不能保存。</source>
        <translation>LibreOffice cannot save this document in its format (%1); the document is open read-only and changes cannot be saved.</translation>
    </message>
    <message>
        <source>文档正被其他用户或程序使用，以只读方式打开，所做的修改不能保存。</source>
        <translation>The document is in use by another user or program; it is open read-only and changes cannot be saved.</translation>
    </message>
    <message>
        <source>未知的文件命令 %1。</source>
        <translation>Unknown file command %1.</translation>
    </message>
    <message>
        <source>LibreOffice 启动时没有关闭文件命令 %1。</source>
        <translation>LibreOffice started without turning off the file command %1.</translation>
    </message>
    <message>
        <source>文档以只读方式打开，不能保存。</source>
        <translation>The document is open read-only and cannot be saved.</translation>
    </message>
    <message>
        <source>只有文字文档可以显示或隐藏修订留痕。</source>
        <translation>Only text documents can show or hide tracked changes.</translation>
    </message>
</context>
<context>
    <name>ListKeys</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Properties</translation>
    </message>
</context>
<context>
    <name>ListPage</name>
    <message>
        <source>当前第%1/%2页，共有%3条记录。</source>
        <translation>Page %1/%2, %3 records.</translation>
    </message>
</context>
<context>
    <name>ListRow</name>
    <message>
        <source>共享文档(%1)</source>
        <translation>Shared document (%1)</translation>
    </message>
    <message>
        <source>公共文档(%1)</source>
        <translation>Public document (%1)</translation>
    </message>
    <message>
        <source>已锁定(%1)</source>
        <translation>Locked (%1)</translation>
    </message>
</context>
<context>
    <name>ListSearch</name>
    <message>
        <source>关键字不能为空。</source>
        <translation>The keyword cannot be empty.</translation>
    </message>
    <message>
        <source>关键字不能包含空字符。</source>
        <translation>The keyword cannot contain a NUL character.</translation>
    </message>
</context>
<context>
    <name>LockedDocuments</name>
    <message>
        <source>您没有管理锁定文档的权限。</source>
        <translation>You have no right to manage locked documents.</translation>
    </message>
    <message>
        <source>该文档的锁定已经改变，请刷新列表。</source>
        <translation>The lock on this document has changed; refresh the list.</translation>
    </message>
    <message>
        <source>解除锁定成功。</source>
        <translation>Unlocked.</translation>
    </message>
    <message>
        <source>确定解除选中文档的锁定吗？</source>
        <translation>Unlock the selected documents?</translation>
    </message>
</context>
<context>
    <name>LogBook</name>
    <message>
        <source>当前第%1/%2页，共有%3条记录。</source>
        <translation>Page %1/%2, %3 records.</translation>
    </message>
    <message>
        <source>确定删除选中的日志吗？</source>
        <translation>Delete the selected log entries?</translation>
    </message>
    <message>
        <source>确定清空日志吗？</source>
        <translation>Clear the whole log?</translation>
    </message>
    <message>
        <source>正在加载,请稍候...</source>
        <translation>Loading, please wait...</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>MessageCentre</name>
    <message>
        <source>未查看</source>
        <translation>Not viewed</translation>
    </message>
    <message numerus="yes">
        <source>已将%n条消息标为已读。</source>
        <translation>
            <numerusform>%n message marked as read.</numerusform>
            <numerusform>%n messages marked as read.</numerusform>
        </translation>
    </message>
    <message>
        <source>没有未读消息。</source>
        <translation>No unread messages.</translation>
    </message>
    <message numerus="yes">
        <source>确定清空查找到的已查看消息（共%n条）吗？</source>
        <translation>
            <numerusform>Clear the %n viewed message found?</numerusform>
            <numerusform>Clear the %n viewed messages found?</numerusform>
        </translation>
    </message>
    <message>
        <source>定时提醒</source>
        <translation>Scheduled</translation>
    </message>
    <message>
        <source>即时提醒</source>
        <translation>Immediate</translation>
    </message>
    <message>
        <source>当前第%1/%2页，共有%3条记录。</source>
        <translation>Page %1/%2, %3 records.</translation>
    </message>
    <message>
        <source>确定删除选中的消息吗？</source>
        <translation>Delete the selected messages?</translation>
    </message>
    <message>
        <source>确定清空消息记录吗？</source>
        <translation>Clear all messages?</translation>
    </message>
    <message>
        <source>请输入您要跳转到的页数</source>
        <translation>Enter the page to go to</translation>
    </message>
    <message>
        <source>正在加载,请稍候...</source>
        <translation>Loading, please wait...</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>MessagePolling</name>
    <message>
        <source>获取消息失败，稍后将重试。</source>
        <translation>Could not fetch messages; will try again later.</translation>
    </message>
    <message numerus="yes">
        <source>（%n条新消息）</source>
        <translation>
            <numerusform> (%n new message)</numerusform>
            <numerusform> (%n new messages)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MessageRow</name>
    <message>
        <source>文档管理</source>
        <translation>Documents</translation>
    </message>
</context>
<context>
    <name>MyFolderCommands</name>
    <message>
        <source>是否彻底删除,彻底删除将不可恢复？选‘是’将彻底删除；选‘否’将移至回收站。</source>
        <translation>Delete for good? A document deleted for good cannot be restored. Choose ‘Yes’ to delete for good, ‘No’ to move to the Recycle Bin.</translation>
    </message>
    <message>
        <source>确定彻底删除吗？删除后将不可恢复。</source>
        <translation>Delete for good? This cannot be undone.</translation>
    </message>
    <message>
        <source>确定清空吗?</source>
        <translation>Empty the Recycle Bin?</translation>
    </message>
    <message>
        <source>确定撤消共享吗?</source>
        <translation>Stop sharing?</translation>
    </message>
    <message>
        <source>正在删除文档......</source>
        <translation>Deleting documents...</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>删除成功。</source>
        <translation>Deleted.</translation>
    </message>
    <message>
        <source>已成功移至回收站。</source>
        <translation>Moved to the Recycle Bin.</translation>
    </message>
    <message>
        <source>清空成功。</source>
        <translation>Emptied.</translation>
    </message>
    <message>
        <source>已成功还原。</source>
        <translation>Restored.</translation>
    </message>
</context>
<context>
    <name>OfficeHostFactory</name>
    <message>
        <source>PELMORA_OFFICE_HOST 要求使用系统默认程序。</source>
        <translation>PELMORA_OFFICE_HOST asks for the system&apos;s default program.</translation>
    </message>
    <message>
        <source>安装的 LibreOffice 不能显示窗口。</source>
        <translation>The installed LibreOffice cannot show windows.</translation>
    </message>
</context>
<context>
    <name>OkCancelRow</name>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>OpenDecision</name>
    <message>
        <source>状态：只读</source>
        <translation>Status: read-only</translation>
    </message>
    <message>
        <source>状态：可写</source>
        <translation>Status: writable</translation>
    </message>
    <message>
        <source>当前文件已被用户:%1锁定。默认以只读方式打开。</source>
        <translation>The file is locked by user %1. It opens read-only.</translation>
    </message>
    <message>
        <source>该文档已被公共文件夹[%1]锁定。默认以只读方式浏览。</source>
        <translation>The document is locked by the public folder [%1]. It opens read-only.</translation>
    </message>
</context>
<context>
    <name>PasswordRule</name>
    <message>
        <source>密码只能由英文字母和数字组成，长度为1至25个字符。</source>
        <translation>A password consists of 1 to 25 English letters and digits.</translation>
    </message>
</context>
<context>
    <name>Pelmoractl</name>
    <message>
        <source>必须给出 --db URL 和 --out FILE</source>
        <translation>--db URL and --out FILE are required</translation>
    </message>
    <message>
        <source>%1，用时 %2 秒</source>
        <translation>%1 in %2 s</translation>
    </message>
    <message>
        <source>用法：pelmoractl encrypt [--key K]
      pelmoractl decrypt [--key K]
  读入整个标准输入，按服务器页面的方式加密（或解密）后写到标准输出。
  不给 --key 时使用默认密钥。退出状态：0 完成，2 用法错误。
</source>
        <translation>usage: pelmoractl encrypt [--key K]
       pelmoractl decrypt [--key K]
  reads standard input whole and writes it enciphered (or deciphered) as the server page does.
  Without --key the default key is used. Exit status 0 done, 2 bad usage.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl index --db URL [--limit N] [--quiet]
  把新文档和修改过的文档的文字读入搜索索引，做一遍（供 cron 使用）；--limit 限定本遍
  最多读的文档数，--quiet 不列出每个文档。退出状态：0 完成，1 中途失败，2 用法错误。
</source>
        <translation>usage: pelmoractl index --db URL [--limit N] [--quiet]
  reads the text of new and changed documents into the search index, one pass (for cron); --limit
  bounds the documents of the pass, --quiet leaves out the line per document. Exit status 0 done, 1 failed, 2 bad usage.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl dept add --db URL --path 总公司/技术部 [--as ACCOUNT]
      pelmoractl dept list --db URL
  add 新建路径中所有没有的部门；list 列出部门树及编号。
  退出状态：0 完成，1 被拒绝，2 用法错误。
</source>
        <translation>usage: pelmoractl dept add --db URL --path HQ/Engineering [--as ACCOUNT]
       pelmoractl dept list --db URL
  add creates every missing department of the path; list prints the tree with ids.
  Exit status: 0 done, 1 refused, 2 bad usage.
</translation>
    </message>
    <message>
        <source>pelmoractl：未知命令“%1”</source>
        <translation>pelmoractl: unknown command &quot;%1&quot;</translation>
    </message>
    <message>
        <source>多余的参数“%1”</source>
        <translation>unexpected argument &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--%1 需要一个值</source>
        <translation>--%1 needs a value</translation>
    </message>
    <message>
        <source>未知选项 --%1</source>
        <translation>unknown option --%1</translation>
    </message>
    <message>
        <source>必须给出 --db URL</source>
        <translation>--db URL is required</translation>
    </message>
    <message>
        <source>%1 中没有 Pelmora 的表</source>
        <translation>%1 holds no Pelmora tables</translation>
    </message>
    <message>
        <source>没有问题：已检查 %1（文档 %2 个，存储块 %3 个）</source>
        <translation>no problems in %1 (documents checked: %2, chunk rows: %3)</translation>
    </message>
    <message numerus="yes">
        <source>%1，涉及 %n 个文档（已检查文档 %2 个，存储块 %3 个）</source>
        <translation>
            <numerusform>%1 in %n document (documents checked: %2, chunk rows: %3)</numerusform>
            <numerusform>%1 in %n documents (documents checked: %2, chunk rows: %3)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个问题</source>
        <translation>
            <numerusform>%n problem</numerusform>
            <numerusform>%n problems</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>必须给出 DIR、--db URL、--user CODE 和 --folder PATH</source>
        <translation>DIR, --db URL, --user CODE and --folder PATH are required</translation>
    </message>
    <message>
        <source>找到文件夹：%1</source>
        <translation>folder found:   %1</translation>
    </message>
    <message>
        <source>新建文件夹：%1</source>
        <translation>folder created: %1</translation>
    </message>
    <message>
        <source>已导入 %1（%2）</source>
        <translation>imported %1 (%2)</translation>
    </message>
    <message>
        <source>已有 %1</source>
        <translation>already in %1</translation>
    </message>
    <message>
        <source>拒绝 %1：%2</source>
        <translation>refused %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>已导入 %n 个文件（%1），已有 %2 个，拒绝 %3 个，共 %4 项；新建文件夹 %5 个，找到 %6 个；用时 %7 秒</source>
        <translation>
            <numerusform>imported %n file (%1), %2 already in, %3 refused, entries: %4; folders created: %5, found: %6; %7 s</numerusform>
            <numerusform>imported %n files (%1), %2 already in, %3 refused, entries: %4; folders created: %5, found: %6; %7 s</numerusform>
        </translation>
    </message>
    <message>
        <source>（每秒 %1 个文件）</source>
        <translation> (%1 files/s)</translation>
    </message>
    <message>
        <source>拒绝的项目：</source>
        <translation>refused:</translation>
    </message>
    <message>
        <source>Admin 的密码：</source>
        <translation>Password for Admin: </translation>
    </message>
    <message>
        <source>system 的密码：</source>
        <translation>Password for system: </translation>
    </message>
    <message>
        <source>Admin 和 system 的密码不能为空</source>
        <translation>the Admin and system passwords must not be empty</translation>
    </message>
    <message>
        <source>%1 的密码被拒绝：%2 什么也没有建立。</source>
        <translation>the %1 password is refused: %2 Nothing was created.</translation>
    </message>
    <message>
        <source>表已建立，但演示数据写入失败：%1</source>
        <translation>the tables were created but the demo data failed: %1</translation>
    </message>
    <message>
        <source>已在 %1 中建立 Pelmora 的表和演示数据</source>
        <translation>created the Pelmora tables in %1 with demo data</translation>
    </message>
    <message>
        <source>已在 %1 中建立 Pelmora 的表</source>
        <translation>created the Pelmora tables in %1</translation>
    </message>
    <message>
        <source>必须给出 --db URL 和 --in FILE</source>
        <translation>--db URL and --in FILE are required</translation>
    </message>
    <message>
        <source>无法检查恢复后的内容：%1</source>
        <translation>the restored content could not be checked: %1</translation>
    </message>
    <message numerus="yes">
        <source>恢复后的数据库有 %n 个内容问题；运行 pelmoractl fsck --deep 可列出</source>
        <translation>
            <numerusform>%n content problem in the restored database; run pelmoractl fsck --deep for the list</numerusform>
            <numerusform>%n content problems in the restored database; run pelmoractl fsck --deep for the list</numerusform>
        </translation>
    </message>
    <message>
        <source>内容检查：没有问题（文档 %1 个，存储块 %2 个）</source>
        <translation>content check: no problems (documents: %1, chunk rows: %2)</translation>
    </message>
    <message numerus="yes">
        <source>已索引 %n 个文档（无法读取 %1 个，改名 %2 个，删除 %3 个），%4 字节，用时 %5 秒</source>
        <translation>
            <numerusform>indexed %n document (%1 unreadable, %2 renamed, %3 removed), %4 bytes in %5 s</numerusform>
            <numerusform>indexed %n documents (%1 unreadable, %2 renamed, %3 removed), %4 bytes in %5 s</numerusform>
        </translation>
    </message>
    <message>
        <source>没有帐号“%1”</source>
        <translation>no account &quot;%1&quot;</translation>
    </message>
    <message>
        <source>没有搜索索引：请运行 pelmoractl index</source>
        <translation>the search index is missing: run pelmoractl index</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个文档</source>
        <translation>
            <numerusform>%n document</numerusform>
            <numerusform>%n documents</numerusform>
        </translation>
    </message>
    <message>
        <source>必须给出 --db URL 和 --port N</source>
        <translation>--db URL and --port N are required</translation>
    </message>
    <message>
        <source>服务器页面无法传递 URL 的参数“%1”；请在每个客户端上设置（如 PGSSLMODE 等 libpq 环境变量）</source>
        <translation>the server page cannot pass on the URL&apos;s parameter &quot;%1&quot;; set it on each client (libpq environment variables such as PGSSLMODE)</translation>
    </message>
    <message>
        <source>--port 必须为数字</source>
        <translation>--port must be a number</translation>
    </message>
    <message>
        <source>--split-time 必须为分钟数</source>
        <translation>--split-time must be a number of minutes</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>已写入 %1</source>
        <translation>wrote %1</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>done</translation>
    </message>
    <message>
        <source>没有帐号“%1”，无法以其名义操作</source>
        <translation>no account &quot;%1&quot; to act as</translation>
    </message>
    <message>
        <source>必须给出 --account 和 --name</source>
        <translation>--account and --name are required</translation>
    </message>
    <message>
        <source>--manager 只能为 0 或 1</source>
        <translation>--manager takes 0 or 1</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password: </translation>
    </message>
    <message>
        <source>已添加帐号 %1</source>
        <translation>added account %1</translation>
    </message>
    <message>
        <source>%1 的密码：%2</source>
        <translation>password of %1: %2</translation>
    </message>
    <message>
        <source>必须给出 --account</source>
        <translation>--account is required</translation>
    </message>
    <message>
        <source>新密码：</source>
        <translation>New password: </translation>
    </message>
    <message>
        <source>必须给出 --path</source>
        <translation>--path is required</translation>
    </message>
    <message numerus="yes">
        <source>%1（%2）：新建 %n 个部门</source>
        <translation>
            <numerusform>%1 (%2): %n department created</numerusform>
            <numerusform>%1 (%2): %n departments created</numerusform>
        </translation>
    </message>
    <message>
        <source>只能给出一个文件</source>
        <translation>one file only</translation>
    </message>
    <message>
        <source>必须给出 FILE.csv</source>
        <translation>FILE.csv is required</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1；什么也没有保存</source>
        <translation>%1; nothing was stored</translation>
    </message>
    <message>
        <source>新增 %1，修改 %2，拒绝 %3，新建部门 %4</source>
        <translation>added %1, changed %2, refused %3, departments created %4</translation>
    </message>
    <message>
        <source>生成的密码（只显示这一次）：</source>
        <translation>generated passwords (shown only now):</translation>
    </message>
    <message>
        <source>注意：email 列没有保存（帐号没有电子邮件字段）</source>
        <translation>note: the email column was not stored (accounts have no e-mail field)</translation>
    </message>
    <message>
        <source>用法：pelmoractl server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]
                             [--tls-cert FILE --tls-key FILE] [--key K]
  写出 pelmora-server 的配置文件：没有 --out 时写到标准输出，有 --out 时
  写入 FILE（只有所有者可读）。
  URL 不能带参数（服务器页面传不过去）；sqlite 文件的路径写成绝对路径。
  退出状态：0 完成，1 无法写文件，2 用法错误。
</source>
        <translation>usage: pelmoractl server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]
                                [--tls-cert FILE --tls-key FILE] [--key K]
  writes a pelmora-server configuration file: to standard output without --out, else to FILE (readable
  by its owner only). The URL takes no parameters (the server page cannot pass them on); an sqlite
  path is written absolute.
  Exit status 0 done, 1 the file could not be written, 2 bad usage.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl fsck --db URL [--deep]
  不读内容，检查存储的文档：
  每个存储块不完整的文档和每个没有文档的存储块各列一行。
  --deep 另读出每个有校验和的文档的全部内容，与写入时的校验和核对，
  列出不符的文档（编号和名称）。
  数据库不作任何改动。退出状态：0 没有问题，1 发现问题，2 无法检查
  （也包括没有完成的恢复）。
</source>
        <translation>usage: pelmoractl fsck --db URL [--deep]
  checks the stored documents without reading their content: one line for each document whose chunk
  rows are incomplete and for each chunk row without a document.
  --deep also reads the whole content of every document that has a checksum, compares it with the
  checksum written with it and lists the documents that differ (id and name).
  The database is not changed. Exit status 0 no problems, 1 problems found, 2 the check failed
  (an unfinished restore included).
</translation>
    </message>
    <message>
        <source>用法：pelmoractl search --db URL --user CODE [--name] TEXT
  用户个人文件夹中文字（加 --name 时为名称或关键字）含有 TEXT 的文档，与客户端在“我的文件夹”中
  查到的相同：每个文档一行，为编号、名称和匹配的片段。
  退出状态：0 完成，1 查找失败，2 用法错误。
</source>
        <translation>usage: pelmoractl search --db URL --user CODE [--name] TEXT
  the documents of the user&apos;s personal folders whose text (with --name: name or keywords) holds
  TEXT, as the client&apos;s search of its personal folders finds them: one line each with id, name and the matching
  passage. Exit status 0 done, 1 the search failed, 2 bad usage.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl user add --db URL --account A --name N [--dept ID|PATH] [--position P] [--manager 0|1]
                          [--generate-password] [--as ACCOUNT]
      pelmoractl user set --db URL --account A [--name N] [--dept ID|PATH] [--position P] [--manager 0|1]
                          [--password] [--as ACCOUNT]
      pelmoractl user lock --db URL --account A [--unlock] [--as ACCOUNT]
      pelmoractl user list --db URL
  add 从终端读入密码（不回显），或读标准输入的第一行；加 --generate-password 时生成一个密码并只显示
  这一次。set --password 以同样方式读入新密码。帐号只保留字母和数字，报告中是保存的帐号。
  lock 把帐号设为离职（不能再登录），--unlock 取消。Admin 不能设为离职。
  --dept 为部门编号或如 总公司/技术部 的路径
  （没有的部门会新建）。
  退出状态：0 完成，1 被拒绝，2 用法错误。
</source>
        <translation>usage: pelmoractl user add --db URL --account A --name N [--dept ID|PATH] [--position P] [--manager 0|1]
                           [--generate-password] [--as ACCOUNT]
       pelmoractl user set --db URL --account A [--name N] [--dept ID|PATH] [--position P] [--manager 0|1]
                           [--password] [--as ACCOUNT]
       pelmoractl user lock --db URL --account A [--unlock] [--as ACCOUNT]
       pelmoractl user list --db URL
  add reads the password from the terminal (no echo) or as the first line of standard input, unless
  --generate-password prints a generated one once; set --password reads a new one the same way. The
  account keeps its letters and digits only; the report names the account as stored.
  lock marks the account as left (it can no longer sign in); --unlock reverses it. Admin cannot be locked.
  --dept takes a department id or a path such as HQ/Engineering (missing departments are created).
  Exit status: 0 done, 1 refused, 2 bad usage.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl import-users --db URL FILE.csv [--as ACCOUNT]
  FILE.csv 为 UTF-8 文件，首行为 account,name,department,manager,email,password。department 为
  从顶层起的部门名称路径（总公司/技术部），没有时新建；manager 为 0 或 1；新帐号的密码为空时生成
  一个，只在报告中列出这一次（已有帐号保留原密码）。整个文件在一个事务中保存：格式错误的文件什么
  也不保存。报告列出新增、修改的帐号（保存的帐号）和被拒绝的行及原因。
  email 列会读入但不保存。
  退出状态：0 每行都已保存，1 有行被拒绝，2 用法错误或文件格式错误。
</source>
        <translation>usage: pelmoractl import-users --db URL FILE.csv [--as ACCOUNT]
  FILE.csv is UTF-8 with the header account,name,department,manager,email,password. department is a path
  of names from the top (HQ/Engineering), created when missing; manager is 0 or 1; an empty password gives
  a new account a generated one, listed once in the report (an existing account keeps its password). The
  file is stored in one transaction: a malformed file stores nothing. The report lists the accounts added
  and changed (as stored) and the rows refused with the reason. The email column is read but not stored.
  Exit status: 0 every row stored, 1 some rows refused, 2 bad usage or malformed file.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl backup --db URL --out FILE
  在客户端继续工作时写出数据库的一致副本：sqlite:PATH 写一个 SQLite 文件，postgresql://... 写
  pg_dump 自定义格式文件（须安装 pg_dump；不在 PATH 中时由 PELMORA_PG_BIN 指明其目录）。只有完整的
  副本才会替换 FILE。
  退出状态：0 完成，1 被拒绝，2 用法错误或复制失败。
</source>
        <translation>usage: pelmoractl backup --db URL --out FILE
  writes a consistent copy of the database while clients go on working: an SQLite file for
  sqlite:PATH, a pg_dump custom-format file for postgresql://... (pg_dump must be installed;
  PELMORA_PG_BIN names its directory when it is not on the PATH). FILE is replaced only by a
  complete copy. Exit status 0 done, 1 refused, 2 bad usage or a failed copy.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl restore --db URL --in FILE
  把 pelmoractl backup 写出的文件恢复到同类的空数据库中（尚不存在或没有表的 SQLite 文件；已存在、
  没有表、以 UTF-8 和 C.UTF-8 区域建立的 PostgreSQL 数据库）。要么全部恢复，要么什么也不做；并像
  fsck --deep 一样检查存储的内容。FILE 须是普通文件。被中断的恢复：SQLite 的目标保持原样；
  PostgreSQL 的目标被标为没有完成（fsck 会指出），再运行 restore 会先清除再恢复。
  退出状态：0 完成，1 被拒绝或发现内容问题，
  2 用法错误或恢复失败。
</source>
        <translation>usage: pelmoractl restore --db URL --in FILE
  restores a file written by pelmoractl backup into an EMPTY database of the same kind (an SQLite
  file that does not exist yet or holds no table; a PostgreSQL database without tables, which
  must exist, made with UTF-8 and the C.UTF-8 locale). Everything is restored or nothing; the
  stored content is checked as fsck --deep does. FILE must be a regular file. An interrupted restore
  leaves an SQLite target as it was; a PostgreSQL target is marked unfinished (fsck says so), and running
  restore again clears it first. Exit status 0 done, 1 refused or content problems found, 2 bad usage or a failed restore.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl import-dir DIR --db URL --user CODE --folder PATH [--quiet] [--check-content]
  把 DIR 下的文件导入帐号 CODE 的个人文件夹中 PATH 文件夹之下
  （从某个顶层文件夹起的文件夹名称，如“张三的文件夹/工作文档”）。
  每个子目录成为同名文件夹（没有时新建），每个文件成为一个文档，
  各在自己的事务中以 CODE 的名义保存，与客户端的导入相同。中断后再运行，
  会跳过已导入的文件（同一文件夹、同名、同大小；
  加 --check-content 时还要读回内容比较）。每个文件在标准输出写一行
  （--quiet：只写拒绝的），最后列出被拒绝的项目及原因。
  退出状态：0 全部导入，1 有项目被拒绝，2 用法错误、帐号或文件夹不存在，
  或数据库不再应答（再运行即可继续）。
</source>
        <translation>usage: pelmoractl import-dir DIR --db URL --user CODE --folder PATH [--quiet] [--check-content]
  brings the files under DIR into the personal folders of account CODE, below the folder PATH of
  its personal tree (folder names from one of its top folders down, such as &quot;Zhang&apos;s folders/Work&quot;).
  Each subdirectory becomes a folder of the same name (made when missing), each file a document,
  stored in one transaction of its own, in CODE&apos;s name, as the client&apos;s import stores it. Run again
  after an interruption, it skips the files already in (same folder, name and size; with
  --check-content also the same bytes, read back and compared). One line per
  file on standard output (--quiet: only refusals), then the refused entries with the reason.
  Exit status 0 everything in, 1 some entries refused, 2 bad usage, an unknown account or folder,
  or a database that stopped answering (run again to go on).
</translation>
    </message>
    <message>
        <source>已读出 %1 个文档的内容并与校验和核对</source>
        <translation>read the content of %1 documents and compared it with their checksums</translation>
    </message>
    <message numerus="yes">
        <source>%n 个文档是在有校验和之前写入的，没有核对内容</source>
        <translation>
            <numerusform>%n document was written before there were checksums; its content was not compared</numerusform>
            <numerusform>%n documents were written before there were checksums; their content was not compared</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>其中 %n 个文档是在有校验和之前写入的，只检查了存储块，没有核对内容</source>
        <translation>
            <numerusform>%n of them was written before there were checksums: its chunk rows were checked, its content was not compared</numerusform>
            <numerusform>%n of them were written before there were checksums: their chunk rows were checked, their content was not compared</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 是被中断的备份或恢复留下的文件：数据库本身没有改动，下次运行 backup 或 restore 时会删除它</source>
        <translation>%1 was left by an interrupted backup or restore: the database itself was not changed; the next backup or restore removes it</translation>
    </message>
    <message>
        <source>用法：pelmoractl per-user on|off|status --db URL
  on 把 PostgreSQL 数据库转为按用户模式：每个帐号一个数据库角色（首次登录时设置其密码），
  行级安全与列权限按客户端的权限检查决定每个角色能读写什么。须以表的所有者连接，且该角色可以
  建立角色（CREATEROLE）；它成为服务帐号，服务器页面不再提供它。整个转换在一个事务中完成：
  失败时数据库保持原样。已转换的数据库会被拒绝。
  off 转回共用帐号模式：删除策略、函数和全部帐号角色，文档和帐号保留。
  status 只显示模式。每个动作最后以制表符分隔的行显示：mode（per-user 或 shared），
  按用户模式时另有 site、service 和 accounts（已激活/全部）。
  SQLite 数据库总是共用模式。退出状态：0 完成，1 被拒绝或失败，2 用法错误或无法连接。
</source>
        <translation>usage: pelmoractl per-user on|off|status --db URL
  on converts a PostgreSQL database to per-user mode: a database role for every account (its password is set at its first sign-in),
  and row-level security and column privileges decide what each role reads and changes, as the client&apos;s rights checks do. Connect as
  the owner of the tables, a role that may create roles (CREATEROLE); it becomes the service account, which the server page no longer
  hands out. The whole conversion is one transaction: after a failure the database is as it was. A converted database is refused.
  off converts back to the shared account: the policies, functions and every account role go; documents and accounts stay.
  status only shows the mode. Every action ends with tab-separated lines: mode (per-user or shared) and,
  in per-user mode, site, service and accounts (activated/total).
  SQLite databases are always shared. Exit status: 0 done, 1 refused or failed, 2 usage error or no connection.
</translation>
    </message>
    <message>
        <source>必须给出 on、off 或 status</source>
        <translation>on, off or status must be given</translation>
    </message>
    <message>
        <source>用法：pelmoractl 命令 [选项]
  init-db --db URL [--admin-password P] [--system-password P] [--demo] [--shared-account]
      在空数据库中建表并写入初始数据；密码为 1 到 25 个字母和数字；URL 为 sqlite:PATH 或
      postgresql://user[:password]@host[:port]/db[?sslmode=require&amp;...]（libpq 参数）
  encrypt [--key K]    按服务器页面的方式加密标准输入
  decrypt [--key K]    解密标准输入
  server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]
                [--tls-cert FILE --tls-key FILE] [--key K]
      写出 pelmora-server 的配置文件（没有 --out 时写到标准输出）
  fsck --db URL [--deep]
      列出存储块不完整的文档和没有文档的存储块；--deep 另读出每个文档的内容与校验和核对
  user add|set|lock|list --db URL ...   帐号（pelmoractl user --help）
  dept add|list --db URL ...            部门（pelmoractl dept --help）
  import-users --db URL FILE.csv        从 CSV 文件导入帐号（pelmoractl import-users --help）
  backup --db URL --out FILE            在客户端工作时做一致的备份（pelmoractl backup --help）
  restore --db URL --in FILE            把备份恢复到空数据库（pelmoractl restore --help）
  import-dir DIR --db URL --user CODE --folder PATH
      把目录树导入用户的个人文件夹，可中断后续做（pelmoractl import-dir --help）
  index --db URL [--limit N] [--quiet]
      把新文档和修改过的文档的文字读入搜索索引（一遍；供 cron 使用）
  search --db URL --user CODE [--name] TEXT
      用户个人文件夹中含有 TEXT 的文档，与客户端查到的相同
  per-user on|off|status --db URL
      PostgreSQL 按用户模式：每个帐号以自己的数据库角色登录，由数据库检查权限（pelmoractl per-user --help）
每个命令都有 --help。
</source>
        <translation>usage: pelmoractl COMMAND [options]
  init-db --db URL [--admin-password P] [--system-password P] [--demo] [--shared-account]
      create the tables and seed rows in an empty database; passwords are 1 to 25 letters and digits;
      URL is sqlite:PATH or postgresql://user[:password]@host[:port]/db[?sslmode=require&amp;...] (libpq parameters)
  encrypt [--key K]    encipher standard input as the server page does
  decrypt [--key K]    decipher standard input
  server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]
                [--tls-cert FILE --tls-key FILE] [--key K]
      write a pelmora-server configuration file (to standard output without --out)
  fsck --db URL [--deep]
      list documents whose stored chunks are incomplete and chunk rows without a document; --deep also compares every document&apos;s content with its checksum
  user add|set|lock|list --db URL ...   accounts (pelmoractl user --help)
  dept add|list --db URL ...            departments (pelmoractl dept --help)
  import-users --db URL FILE.csv        accounts from a CSV file (pelmoractl import-users --help)
  backup --db URL --out FILE            a consistent copy while clients work (pelmoractl backup --help)
  restore --db URL --in FILE            a backup into an empty database (pelmoractl restore --help)
  import-dir DIR --db URL --user CODE --folder PATH
      a directory tree into a user&apos;s personal folders, resumable (pelmoractl import-dir --help)
  index --db URL [--limit N] [--quiet]
      read the text of new and changed documents into the search index (one pass; for cron)
  search --db URL --user CODE [--name] TEXT
      the documents of the user&apos;s personal folders holding TEXT, as the client finds them
  per-user on|off|status --db URL
      PostgreSQL per-user mode: every account signs in as a database role of its own and the database checks the rights (pelmoractl per-user --help)
Every command has --help.
</translation>
    </message>
    <message>
        <source>用法：pelmoractl init-db --db URL [--admin-password P] [--system-password P] [--demo]
                          [--shared-account]
  在空数据库中建立全部表、索引和初始数据
  （部门 1、Admin 和 system 帐号、功能权限树、空白模板）。
  URL 为 sqlite:PATH 或 postgresql://user[:password]@host[:port]/db[?sslmode=require&amp;...]。
  命令行上没有给出的密码会询问（终端上不回显，否则读标准输入）；密码为 1 到 25 个字母和数字。
  --demo 另加演示数据。已有表的数据库会被拒绝，不作改动。
  PostgreSQL 数据库建好后即转为按用户模式（同 per-user on），Admin 和 system 可立即登录；
  --shared-account 保留所有客户端共用一个数据库帐号的方式。
  退出状态：0 完成，1 建表失败，2 用法错误。
</source>
        <translation>usage: pelmoractl init-db --db URL [--admin-password P] [--system-password P] [--demo]
                          [--shared-account]
  creates every table, index and seed row (department 1, the accounts Admin and system, the function-right
  tree, the blank templates) in an empty database. URL is sqlite:PATH or
  postgresql://user[:password]@host[:port]/db[?sslmode=require&amp;...].
  Passwords not on the command line are asked for (without echo on a terminal, else read from standard
  input); they are 1 to 25 letters and digits. --demo adds demo data. A database that already holds the tables is refused and left untouched.
  A PostgreSQL database is then put in per-user mode (as per-user on); Admin and system can sign in at once;
  --shared-account keeps the way in which every client shares one database account.
  Exit status 0 done, 1 the tables could not be made, 2 bad usage.
</translation>
    </message>
    <message>
        <source>表已建立，但未能转为每用户模式：%1</source>
        <translation>The tables were made, but the database could not be put in per-user mode: %1</translation>
    </message>
</context>
<context>
    <name>PopupNotifier</name>
    <message numerus="yes">
        <source>还有 %n 条新消息</source>
        <translation>
            <numerusform>%n more new message</numerusform>
            <numerusform>%n more new messages</numerusform>
        </translation>
    </message>
    <message>
        <source>消息提醒</source>
        <translation>Reminders</translation>
    </message>
</context>
<context>
    <name>PreviewTexts</name>
    <message>
        <source>此类文档不能预览。</source>
        <translation>Documents of this kind cannot be previewed.</translation>
    </message>
    <message>
        <source>无法预览此文档。</source>
        <translation>This document cannot be previewed.</translation>
    </message>
    <message>
        <source>文档太大，不能预览。</source>
        <translation>The document is too large to preview.</translation>
    </message>
    <message>
        <source>文档受密码保护，不能预览。</source>
        <translation>The document is protected by a password and cannot be previewed.</translation>
    </message>
    <message>
        <source>没有安装 LibreOffice，不能预览此类文档。</source>
        <translation>LibreOffice is not installed: documents of this kind cannot be previewed.</translation>
    </message>
    <message>
        <source>没有安装 pdftoppm（poppler-utils），不能预览此类文档。</source>
        <translation>pdftoppm (poppler-utils) is not installed: documents of this kind cannot be previewed.</translation>
    </message>
    <message>
        <source>正在生成预览...</source>
        <translation>Making the preview...</translation>
    </message>
</context>
<context>
    <name>Prompt</name>
    <message>
        <source>Pelmora智能办公系统</source>
        <translation>Pelmora Smart Office</translation>
    </message>
</context>
<context>
    <name>PublicFolderCommands</name>
    <message>
        <source>确定解锁或锁定选中的文档吗？</source>
        <translation>Lock or unlock the selected documents?</translation>
    </message>
    <message>
        <source>确定移除选定的文档吗？(仅管理员与此公共文件夹的创建者才有权限。)</source>
        <translation>Remove the selected documents? (Only administrators and this public folder&apos;s creator may.)</translation>
    </message>
    <message>
        <source>对不起，在该文件夹下您没有读取权限,请与系统管理员联系。</source>
        <translation>Sorry, you have no read right in this folder. Ask your system administrator.</translation>
    </message>
    <message>
        <source>对不起，在该文件夹下您没有文档锁定权限,请与系统管理员联系。</source>
        <translation>Sorry, you have no right to lock documents in this folder. Ask your system administrator.</translation>
    </message>
    <message>
        <source>锁定解锁成功。</source>
        <translation>Locks changed.</translation>
    </message>
    <message>
        <source>移除成功。</source>
        <translation>Removed.</translation>
    </message>
    <message>
        <source>对不起，仅管理员与此公共文件夹的创建者才能移除文档。</source>
        <translation>Sorry, only managers and the creator of this public folder may remove documents.</translation>
    </message>
    <message numerus="yes">
        <source>已移除%n份文档。</source>
        <translation>
            <numerusform>%n document removed.</numerusform>
            <numerusform>%n documents removed.</numerusform>
        </translation>
    </message>
    <message>
        <source>没有移除任何文档。</source>
        <translation>No document was removed.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>以下文档被公共文件夹锁定，未移除（请先解锁）：%1</source>
        <translation>Not removed, locked by a public folder (unlock them first): %1</translation>
    </message>
    <message>
        <source>以下文档被用户锁定，未移除（仅此公共文件夹的创建者可以移除）：%1</source>
        <translation>Not removed, locked by a user (only the creator of this public folder may remove them): %1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Rights</name>
    <message>
        <source>对不起，你没有权限(请与系统管理员联系)。</source>
        <translation>Sorry, you have no right to do this (ask your system administrator).</translation>
    </message>
</context>
<context>
    <name>RightsStrings</name>
    <message>
        <source>公共文件夹权限项“%1”格式不正确。</source>
        <translation>The public folder right “%1” is malformed.</translation>
    </message>
    <message>
        <source>根</source>
        <translation>Root</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>浏览别人文档</source>
        <translation>Browse others</translation>
    </message>
    <message>
        <source>子文件夹继承</source>
        <translation>Inherit</translation>
    </message>
    <message>
        <source>成员管理</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>解锁锁定</source>
        <translation>Lock/Unlock</translation>
    </message>
</context>
<context>
    <name>RoleSignIn</name>
    <message>
        <source>服务器数据中的数据库用户名无效：%1</source>
        <translation>The database user in the server data is not valid: %1</translation>
    </message>
</context>
<context>
    <name>SaneScanner</name>
    <message>
        <source>不支持此扫描仪的图像格式。</source>
        <translation>This scanner&apos;s image format is not supported.</translation>
    </message>
    <message>
        <source>扫描仪没有送来图像。</source>
        <translation>The scanner sent no image.</translation>
    </message>
</context>
<context>
    <name>ScanJob</name>
    <message>
        <source>无法写入扫描文件：%1</source>
        <translation>Cannot write the scanned file: %1</translation>
    </message>
</context>
<context>
    <name>ServerConfig</name>
    <message>
        <source>服务器数据应有9项，实有%1项。</source>
        <translation>The server data should have 9 items but has %1.</translation>
    </message>
    <message>
        <source>服务器数据的第6项（消息检查间隔）不是数字。</source>
        <translation>Item 6 of the server data (the message check interval) is not a number.</translation>
    </message>
    <message>
        <source>服务器数据没有给出SQLite数据库文件。</source>
        <translation>The server data gives no SQLite database file.</translation>
    </message>
    <message>
        <source>服务器数据中的数据库服务器地址无效：%1</source>
        <translation>The database server address in the server data is not valid: %1</translation>
    </message>
    <message>
        <source>服务器数据中的数据库端口无效：%1</source>
        <translation>The database port in the server data is not valid: %1</translation>
    </message>
    <message>
        <source>服务器数据没有给出数据库用户名或数据库名。</source>
        <translation>The server data gives no database user or database name.</translation>
    </message>
</context>
<context>
    <name>SignIn</name>
    <message>
        <source>帐号与密码不能为空！</source>
        <translation>Account and password cannot be empty!</translation>
    </message>
    <message>
        <source>密码错误！</source>
        <translation>Wrong password!</translation>
    </message>
    <message>
        <source>对不起，此帐户已被锁定！请与系统管理员联系。</source>
        <translation>Sorry, this account is locked! Ask your system administrator.</translation>
    </message>
    <message>
        <source>  我的文档总计:%1份/%2   所有文档总计:%3份/%4</source>
        <translation>  My documents: %1 / %2   All documents: %3 / %4</translation>
    </message>
    <message>
        <source>当前用户：%1(%2)  所在部门：%3</source>
        <translation>User: %1 (%2)  Department: %3</translation>
    </message>
    <message>
        <source>密码不能为空。</source>
        <translation>The password cannot be empty.</translation>
    </message>
    <message>
        <source>原始密码错误，请重新输入。</source>
        <translation>The old password is wrong; enter it again.</translation>
    </message>
    <message>
        <source>两次密码输入不匹配。</source>
        <translation>The two passwords do not match.</translation>
    </message>
    <message>
        <source>密码修改成功。</source>
        <translation>Password changed.</translation>
    </message>
</context>
<context>
    <name>TemplateLibrary</name>
    <message>
        <source>不允许重命名别人创建的模板。</source>
        <translation>Templates created by others cannot be renamed.</translation>
    </message>
    <message>
        <source>不允许删除别人创建的模板。</source>
        <translation>Templates created by others cannot be deleted.</translation>
    </message>
    <message>
        <source>删除成功。</source>
        <translation>Deleted.</translation>
    </message>
    <message>
        <source>此模板已被锁定，不能删除。</source>
        <translation>This template is locked and cannot be deleted.</translation>
    </message>
</context>
<context>
    <name>UserEditing</name>
    <message>
        <source>此帐号已不存在！</source>
        <translation>This account no longer exists!</translation>
    </message>
    <message>
        <source>此帐号已存在，违反帐号唯一原则！</source>
        <translation>This account already exists; accounts must be unique!</translation>
    </message>
    <message>
        <source>功能权限结构</source>
        <translation>Function rights</translation>
    </message>
    <message>
        <source>公共文件夹</source>
        <translation>Public Folders</translation>
    </message>
    <message>
        <source>姓名、帐号和密码均不能为空，请重新输入。</source>
        <translation>Name, account and password cannot be empty; enter them again.</translation>
    </message>
    <message>
        <source>排序号错误，必须为数值。</source>
        <translation>The sort order must be a number.</translation>
    </message>
    <message>
        <source>姓名、帐号和职务均不能超过20个字符。</source>
        <translation>Name, account and position cannot be longer than 20 characters.</translation>
    </message>
    <message>
        <source>兼属部门错误。</source>
        <translation>The further departments are wrong.</translation>
    </message>
    <message>
        <source>任职部门不存在。</source>
        <translation>The department does not exist.</translation>
    </message>
    <message>
        <source>执行成功。</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>Admin帐号不允许删除。</source>
        <translation>The Admin account cannot be deleted.</translation>
    </message>
    <message>
        <source>Admin帐号不能设为离职。</source>
        <translation>The Admin account cannot be set as left.</translation>
    </message>
    <message>
        <source>确定删除吗？</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>自动新建</source>
        <translation>Create automatically</translation>
    </message>
</context>
<context>
    <name>UserImport</name>
    <message>
        <source>帐号在文件中重复。</source>
        <translation>The account appears twice in the file.</translation>
    </message>
    <message>
        <source>manager必须为0或1。</source>
        <translation>manager must be 0 or 1.</translation>
    </message>
    <message>
        <source>部门不能为空。</source>
        <translation>The department cannot be empty.</translation>
    </message>
</context>
<context>
    <name>WorkingPath</name>
    <message>
        <source>文件名过长：名称与扩展名合计不能超过%1个字节（一个汉字占3个字节）。</source>
        <translation>The file name is too long: name and extension together may not exceed %1 bytes (a Chinese character takes 3).</translation>
    </message>
    <message>
        <source>复制后的文件名过长（名称与扩展名合计不能超过%1个字节），请先缩短文件名：%2</source>
        <translation>The name of the copy would be too long (name and extension together may not exceed %1 bytes); shorten the name first: %2</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>访问Pelmora官网</source>
        <translation>Visit the Pelmora Website</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>版本 </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>frmAccess</name>
    <message>
        <source>帐号(姓名)</source>
        <translation>Account (name)</translation>
    </message>
    <message>
        <source>所在部门</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>直接授予</source>
        <translation>Granted directly</translation>
    </message>
    <message>
        <source>继承自 %1</source>
        <translation>Inherited from %1</translation>
    </message>
    <message>
        <source>共享（可写）</source>
        <translation>Shared (writable)</translation>
    </message>
    <message>
        <source>共享（只读）</source>
        <translation>Shared (read only)</translation>
    </message>
    <message>
        <source>访问权限 - %1</source>
        <translation>Access - %1</translation>
    </message>
    <message>
        <source>访问权限 - %1\%2</source>
        <translation>Access - %1\%2</translation>
    </message>
</context>
<context>
    <name>frmBrowser</name>
    <message>
        <source>加载中</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>前进</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>frmChild</name>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>默认(版本关联数)</source>
        <translation>Default (versions)</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>文档位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>公共文件夹数</source>
        <translation>Public folders</translation>
    </message>
    <message>
        <source>共享用户数</source>
        <translation>Shared with</translation>
    </message>
    <message>
        <source>操作次数</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>创建者</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>最后更新时间</source>
        <translation>Last updated</translation>
    </message>
    <message>
        <source>我的文件夹</source>
        <translation>My Folders</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Empty</translation>
    </message>
    <message>
        <source>共享</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>公共</source>
        <translation>Public</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>撤享</source>
        <translation>Unshare</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>Remind</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>状态说明：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>First</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>尾页</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>跳转</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>正在加载文档信息.....</source>
        <translation>Loading document information...</translation>
    </message>
    <message>
        <source>当前第%1/%2页，共有%3条记录。</source>
        <translation>Page %1/%2, %3 records.</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>此文件已经添加。</source>
        <translation>This file has already been added.</translation>
    </message>
    <message>
        <source>请输入您要跳转到的页数</source>
        <translation>Enter the page to go to</translation>
    </message>
    <message>
        <source>内容：</source>
        <translation>Content: </translation>
    </message>
</context>
<context>
    <name>frmClassSelected</name>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>此公共文件夹访问控制已分配过。</source>
        <translation>Access to this public folder has already been set.</translation>
    </message>
</context>
<context>
    <name>frmCooperation</name>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>默认(版本关联数)</source>
        <translation>Default (versions)</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>文档位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>公共文件夹数</source>
        <translation>Public folders</translation>
    </message>
    <message>
        <source>共享用户数</source>
        <translation>Shared with</translation>
    </message>
    <message>
        <source>操作次数</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>创建者</source>
        <translation>Creator</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>最后更新时间</source>
        <translation>Last updated</translation>
    </message>
    <message>
        <source>协作区</source>
        <translation>Workspace</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>成员</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>下载文档</source>
        <translation>Download Document</translation>
    </message>
    <message>
        <source>移除文档</source>
        <translation>Remove Documents</translation>
    </message>
    <message>
        <source>解锁锁定</source>
        <translation>Lock/Unlock</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>添加成员</source>
        <translation>Add Members</translation>
    </message>
    <message>
        <source>移除成员</source>
        <translation>Remove Members</translation>
    </message>
    <message>
        <source>保存列表</source>
        <translation>Save List</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>所在部门</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>帐号(姓名)</source>
        <translation>Account (name)</translation>
    </message>
    <message>
        <source>正在加载文档信息.....</source>
        <translation>Loading document information...</translation>
    </message>
    <message>
        <source>返回至上级</source>
        <translation>Up One Level</translation>
    </message>
    <message numerus="yes">
        <source>共有%n份文档 </source>
        <translation>
            <numerusform>%n document </numerusform>
            <numerusform>%n documents </numerusform>
        </translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>此文件已经添加。</source>
        <translation>This file has already been added.</translation>
    </message>
    <message>
        <source>已锁定(%1)</source>
        <translation>Locked (%1)</translation>
    </message>
    <message>
        <source>公共文件夹:</source>
        <translation>Public Folders:</translation>
    </message>
    <message>
        <source>公共文件夹</source>
        <translation>Public Folders</translation>
    </message>
    <message>
        <source>对不起，在该文件夹下您没有文档锁定权限,请与系统管理员联系。</source>
        <translation>Sorry, you have no right to lock documents in this folder. Ask your system administrator.</translation>
    </message>
    <message>
        <source>确定解锁或锁定选中的文档吗？</source>
        <translation>Lock or unlock the selected documents?</translation>
    </message>
    <message>
        <source>确定移除选定的文档吗？(仅管理员与此公共文件夹的创建者才有权限。)</source>
        <translation>Remove the selected documents? (Only administrators and this public folder&apos;s creator may.)</translation>
    </message>
    <message>
        <source>您无权进行成员管理。</source>
        <translation>You have no right to manage members.</translation>
    </message>
    <message>
        <source>人员选择</source>
        <translation>Choose People</translation>
    </message>
    <message>
        <source>访问权限</source>
        <translation>Access</translation>
    </message>
</context>
<context>
    <name>frmDeptSelect</name>
    <message>
        <source>兼属部门选择</source>
        <translation>Choose Further Departments</translation>
    </message>
</context>
<context>
    <name>frmDictionary</name>
    <message>
        <source>新增</source>
        <translation>New</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>值越大越靠前</source>
        <translation>Higher values come first</translation>
    </message>
    <message>
        <source>描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>排序</source>
        <translation>Sort order</translation>
    </message>
    <message>
        <source>最顶层</source>
        <translation>Top level</translation>
    </message>
    <message>
        <source>此参数不允许删除。</source>
        <translation>This parameter cannot be deleted.</translation>
    </message>
</context>
<context>
    <name>frmDocument</name>
    <message>
        <source>LibreOffice 已意外结束，文档“%1”中未保存的修改已丢失，没有保存任何内容。</source>
        <translation>LibreOffice ended unexpectedly; the unsaved changes to “%1” are lost and nothing was saved.</translation>
    </message>
    <message>
        <source>显示属性</source>
        <translation>Show Properties</translation>
    </message>
    <message>
        <source>保存文档</source>
        <translation>Save Document</translation>
    </message>
    <message>
        <source>另存为新版本</source>
        <translation>Save as New Version</translation>
    </message>
    <message>
        <source>文档设置</source>
        <translation>Document Settings</translation>
    </message>
    <message>
        <source>显示修订留痕</source>
        <translation>Show Tracked Changes</translation>
    </message>
    <message>
        <source>设置文档提醒</source>
        <translation>Set Reminder</translation>
    </message>
    <message>
        <source>设置为公共文档</source>
        <translation>Add to Public Folder</translation>
    </message>
    <message>
        <source>设置为默认版本</source>
        <translation>Make Default Version</translation>
    </message>
    <message>
        <source>设置文档共享</source>
        <translation>Share Document</translation>
    </message>
    <message>
        <source>文档重命名</source>
        <translation>Rename Document</translation>
    </message>
    <message>
        <source>关闭文档</source>
        <translation>Close Document</translation>
    </message>
    <message>
        <source>文档属性</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>操作记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>版本关联</source>
        <translation>Versions</translation>
    </message>
    <message>
        <source>协作列表</source>
        <translation>Collaboration</translation>
    </message>
    <message>
        <source>共享用户</source>
        <translation>Shared With</translation>
    </message>
    <message>
        <source>留言提醒</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>显示文档</source>
        <translation>Show Document</translation>
    </message>
    <message>
        <source>此文档已经打开。</source>
        <translation>This document is already open.</translation>
    </message>
    <message>
        <source>此类文档在 LibreOffice 中只能以只读方式打开，所做的修改不能保存。</source>
        <translation>Documents of this type open read-only in LibreOffice; changes cannot be saved.</translation>
    </message>
    <message>
        <source>（只能以只读方式打开，修改不能保存）</source>
        <translation> (read-only, changes cannot be saved)</translation>
    </message>
    <message>
        <source>文档已在系统默认程序中打开，修订留痕不可用。</source>
        <translation>The document is open in the system&apos;s default program; tracked changes are not available.</translation>
    </message>
    <message>
        <source>文档已在 LibreOffice 窗口中打开。</source>
        <translation>The document is open in a LibreOffice window.</translation>
    </message>
    <message>
        <source>文档以只读方式打开，所做的修改不能保存。</source>
        <translation>The document is open read-only; changes cannot be saved.</translation>
    </message>
    <message>
        <source>文档“%1”受密码保护，请输入打开密码：</source>
        <translation>The document “%1” is password protected. Enter its password:</translation>
    </message>
    <message>
        <source>密码不正确。请重新输入文档“%1”的打开密码：</source>
        <translation>Wrong password. Enter the password of the document “%1” again:</translation>
    </message>
    <message>
        <source>隐藏属性</source>
        <translation>Hide Properties</translation>
    </message>
    <message>
        <source>文档正在保存,请稍候...</source>
        <translation>Saving the document, please wait...</translation>
    </message>
    <message>
        <source>保存成功!</source>
        <translation>Saved!</translation>
    </message>
    <message>
        <source>对不起，保存失败!</source>
        <translation>Sorry, saving failed!</translation>
    </message>
    <message>
        <source>确定另存为新版本吗?</source>
        <translation>Save as a new version?</translation>
    </message>
    <message>
        <source>文档在系统默认程序中编辑，无法显示或隐藏修订留痕。</source>
        <translation>The document is edited in the system&apos;s default program; tracked changes cannot be shown or hidden.</translation>
    </message>
    <message>
        <source>此类文档没有修订留痕。</source>
        <translation>Documents of this type have no tracked changes.</translation>
    </message>
    <message>
        <source>隐藏修订留痕</source>
        <translation>Hide Tracked Changes</translation>
    </message>
    <message>
        <source>保存文档的更改吗?</source>
        <translation>Save the changes to the document?</translation>
    </message>
</context>
<context>
    <name>frmFileCopy</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制至</source>
        <translation>Copy to</translation>
    </message>
    <message>
        <source>文件目录</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>此次复制的文件如下：</source>
        <translation>Files to copy:</translation>
    </message>
    <message>
        <source>目标目录不能为空。</source>
        <translation>Choose a target folder.</translation>
    </message>
</context>
<context>
    <name>frmLockedFiles</name>
    <message>
        <source>锁定文档管理</source>
        <translation>Locked Documents</translation>
    </message>
    <message>
        <source>解除锁定</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>文档名称</source>
        <translation>Document name</translation>
    </message>
    <message>
        <source>锁定人</source>
        <translation>Locked by</translation>
    </message>
    <message>
        <source>锁定时间</source>
        <translation>Locked on</translation>
    </message>
    <message>
        <source>所在目录</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>frmLog</name>
    <message>
        <source>日志管理</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Empty</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>操作内容</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>操作者</source>
        <translation>User</translation>
    </message>
    <message>
        <source>操作时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>First</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>尾页</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>跳转</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>请输入您要跳转到的页数</source>
        <translation>Enter the page to go to</translation>
    </message>
</context>
<context>
    <name>frmLogin</name>
    <message>
        <source>用户登录</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <source>记住我的密码</source>
        <translation>Remember my password</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>退出(&amp;C)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>网络设置(&amp;S)</source>
        <translation>Network &amp;Settings</translation>
    </message>
    <message>
        <source>帐号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>正在登录，请稍候....</source>
        <translation>Signing in, please wait...</translation>
    </message>
    <message>
        <source>写帐号信息出错！</source>
        <translation>Could not store the account!</translation>
    </message>
    <message>
        <source>写密码出错！</source>
        <translation>Could not store the password!</translation>
    </message>
    <message>
        <source>系统的密码保管服务不可用，密码不会被记住；下次登录时请重新输入密码。</source>
        <translation>The system&apos;s password store is not available, so the password is not remembered; enter it again next time.</translation>
    </message>
    <message>
        <source>帐号与密码都不能为空。</source>
        <translation>Account and password cannot be empty.</translation>
    </message>
    <message>
        <source>错误描述：【%1】</source>
        <translation>Error: [%1]</translation>
    </message>
    <message>
        <source>网络连接失败。</source>
        <translation>The network connection failed.</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <source>网络连接失败，是否尝试重新进行连接?</source>
        <translation>The network connection failed. Try to connect again?</translation>
    </message>
    <message>
        <source>获取服务器数据出错,请检查网络设置。</source>
        <translation>Could not get the server data. Check the network settings.</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>Pelmora智能办公系统</source>
        <translation>Pelmora Smart Office</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>我的文件夹</source>
        <translation>My Folders</translation>
    </message>
    <message>
        <source>公共文件夹</source>
        <translation>Public Folders</translation>
    </message>
    <message>
        <source>我的应用</source>
        <translation>My Applications</translation>
    </message>
    <message>
        <source>我的文件夹：%1</source>
        <translation>My Folders: %1</translation>
    </message>
    <message>
        <source>公共文件夹：</source>
        <translation>Public Folders: </translation>
    </message>
    <message>
        <source>隐藏导航</source>
        <translation>Hide Navigation</translation>
    </message>
    <message>
        <source>显示导航</source>
        <translation>Show Navigation</translation>
    </message>
    <message>
        <source>对不起，你没有权限(请与系统管理员联系)。</source>
        <translation>Sorry, you have no right to do this (ask your system administrator).</translation>
    </message>
    <message>
        <source>确定退出系统吗？</source>
        <translation>Quit Pelmora?</translation>
    </message>
    <message>
        <source>消息盒子</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>日志管理</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新建文档(&amp;N)</source>
        <translation>&amp;New Document</translation>
    </message>
    <message>
        <source>导入文档(&amp;E)</source>
        <translation>&amp;Import Documents</translation>
    </message>
    <message>
        <source>退出系统(&amp;C)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>Ctrl+U</source>
        <translation>Ctrl+U</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>锁定文档管理</source>
        <translation>Locked Documents</translation>
    </message>
    <message>
        <source>系统功能</source>
        <translation>System Functions</translation>
    </message>
    <message>
        <source>系统参数</source>
        <translation>System Parameters</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>功能权限</source>
        <translation>Function Rights</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Ctrl+G</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>记事本</source>
        <translation>Notepad</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
    </message>
    <message>
        <source>计算器</source>
        <translation>Calculator</translation>
    </message>
    <message>
        <source>Ctrl+J</source>
        <translation>Ctrl+J</translation>
    </message>
    <message>
        <source>帮助(H)</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Pelmora帮助中心</source>
        <translation>Pelmora Help Centre</translation>
    </message>
    <message>
        <source>Pelmora官网</source>
        <translation>Pelmora Website</translation>
    </message>
    <message>
        <source>关于Pelmora</source>
        <translation>About Pelmora</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>新建文档</source>
        <translation>New Document</translation>
    </message>
    <message>
        <source>导入文档</source>
        <translation>Import Documents</translation>
    </message>
    <message>
        <source>打开文档</source>
        <translation>Open Document</translation>
    </message>
    <message>
        <source>修改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>系统锁定</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>用户反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>退出系统</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>主窗口</source>
        <translation>Main Window</translation>
    </message>
</context>
<context>
    <name>frmMessageBox</name>
    <message>
        <source>全部消息</source>
        <translation>All messages</translation>
    </message>
    <message>
        <source>未读消息</source>
        <translation>Unread messages</translation>
    </message>
    <message>
        <source>全部标为已读</source>
        <translation>Mark all as read</translation>
    </message>
    <message>
        <source>消息盒子</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Empty</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>消息类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>消息摘要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>接收时间</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>查看时间</source>
        <translation>Read on</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>First</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>尾页</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>跳转</source>
        <translation>Go</translation>
    </message>
</context>
<context>
    <name>frmMoveFile</name>
    <message>
        <source>批量转移</source>
        <translation>Move Documents</translation>
    </message>
    <message>
        <source>转移至</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>此次转移的文件如下：</source>
        <translation>Files to move:</translation>
    </message>
    <message>
        <source>文件夹不能为空。</source>
        <translation>Choose a folder.</translation>
    </message>
</context>
<context>
    <name>frmNetSet</name>
    <message>
        <source>网络设置</source>
        <translation>Network Settings</translation>
    </message>
    <message>
        <source>Pelmora访问网址：</source>
        <translation>Pelmora address:</translation>
    </message>
    <message>
        <source>测试(&amp;T)</source>
        <translation>&amp;Test</translation>
    </message>
    <message>
        <source>保存(&amp;O)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>退出(&amp;C)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>连接服务器成功。</source>
        <translation>Connected to the server.</translation>
    </message>
    <message>
        <source>获取服务器数据出错,请检查网络设置。</source>
        <translation>Could not get the server data. Check the network settings.</translation>
    </message>
    <message>
        <source>服务器地址不能为空。</source>
        <translation>The server address cannot be empty.</translation>
    </message>
    <message>
        <source>服务器地址保存出错！</source>
        <translation>Could not save the server address!</translation>
    </message>
    <message>
        <source>保存成功。</source>
        <translation>Saved.</translation>
    </message>
</context>
<context>
    <name>frmNewDoc</name>
    <message>
        <source>新建文档</source>
        <translation>New Document</translation>
    </message>
    <message>
        <source>创建空白文档</source>
        <translation>Blank Documents</translation>
    </message>
    <message>
        <source>从我的私人模板中创建</source>
        <translation>My Private Templates</translation>
    </message>
    <message>
        <source>从公共模板中创建</source>
        <translation>Public Templates</translation>
    </message>
    <message>
        <source>文档名称</source>
        <translation>Document name</translation>
    </message>
    <message>
        <source>无标题</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>存储目录</source>
        <translation>Store in</translation>
    </message>
    <message>
        <source>存储至我的私人模板库</source>
        <translation>Store in my private templates</translation>
    </message>
    <message>
        <source>存储至公共模板库</source>
        <translation>Store in the public templates</translation>
    </message>
    <message>
        <source>存储至空白模板库</source>
        <translation>Store in the blank templates</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>模板重命名</source>
        <translation>Rename Template</translation>
    </message>
    <message>
        <source>删除模板</source>
        <translation>Delete Template</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>确定删除选定的模板吗？</source>
        <translation>Delete the selected template?</translation>
    </message>
</context>
<context>
    <name>frmNewName</name>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>新名称：</source>
        <translation>New name:</translation>
    </message>
</context>
<context>
    <name>frmNewNameSM</name>
    <message>
        <source>扫描文件</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>扫描仪</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>扫描(&amp;O)</source>
        <translation>&amp;Scan</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>正在查找扫描仪...</source>
        <translation>Looking for scanners...</translation>
    </message>
    <message>
        <source>文件名不能为空。</source>
        <translation>The file name cannot be empty.</translation>
    </message>
    <message>
        <source>正在扫描文件，请稍候....</source>
        <translation>Scanning, please wait...</translation>
    </message>
    <message>
        <source>没检测到扫描仪。</source>
        <translation>No scanner was found.</translation>
    </message>
    <message>
        <source>无法创建扫描目录。</source>
        <translation>Cannot create the scan folder.</translation>
    </message>
</context>
<context>
    <name>frmOpenFile</name>
    <message>
        <source>下载文档</source>
        <translation>Download Document</translation>
    </message>
    <message>
        <source>直接打开(仅支持单个文件)</source>
        <translation>Open directly (one file only)</translation>
    </message>
    <message>
        <source>另存至目录</source>
        <translation>Save to folder</translation>
    </message>
    <message>
        <source>更改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>请选择您希望保存的目录</source>
        <translation>Choose the folder to save in</translation>
    </message>
    <message>
        <source>开始下载文档：</source>
        <translation>Downloading: </translation>
    </message>
</context>
<context>
    <name>frmPassword</name>
    <message>
        <source>修改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>原密码</source>
        <translation>Old password</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>再输入一遍</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>新密码只能由英文字母和数字组成。</source>
        <translation>The new password may contain only English letters and digits.</translation>
    </message>
</context>
<context>
    <name>frmSaveFileProgress</name>
    <message>
        <source>文档正在保存,请稍候...</source>
        <translation>Saving the document, please wait...</translation>
    </message>
</context>
<context>
    <name>frmSearch</name>
    <message>
        <source>高级查找</source>
        <translation>Advanced Search</translation>
    </message>
    <message>
        <source>文档导入时间</source>
        <translation>Imported between</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>关键字:</source>
        <translation>Keywords:</translation>
    </message>
    <message>
        <source>文件扩展名:</source>
        <translation>Extension:</translation>
    </message>
    <message>
        <source>创建者:</source>
        <translation>Creator:</translation>
    </message>
    <message>
        <source>到</source>
        <translation>and</translation>
    </message>
    <message>
        <source>内容包含:</source>
        <translation>Content contains:</translation>
    </message>
</context>
<context>
    <name>frmShowMessage</name>
    <message>
        <source>消息提醒</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>系统模块</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>接收日期</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>消息内容：</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>浏览网址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>点击浏览(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
</context>
<context>
    <name>frmUser</name>
    <message>
        <source>根</source>
        <translation>Root</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>浏览别人文档</source>
        <translation>Browse others</translation>
    </message>
    <message>
        <source>子文件夹继承</source>
        <translation>Inherit</translation>
    </message>
    <message>
        <source>成员管理</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>解锁锁定</source>
        <translation>Lock/Unlock</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>New</translation>
    </message>
    <message>
        <source>新建部门</source>
        <translation>New Department</translation>
    </message>
    <message>
        <source>新建用户</source>
        <translation>New User</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>组织机构</source>
        <translation>Organization</translation>
    </message>
    <message>
        <source>新增部门</source>
        <translation>New Department</translation>
    </message>
    <message>
        <source>部门信息</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>值越大越靠前</source>
        <translation>Higher values come first</translation>
    </message>
    <message>
        <source>部门名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>上级部门</source>
        <translation>Parent department</translation>
    </message>
    <message>
        <source>部门描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>排序</source>
        <translation>Sort order</translation>
    </message>
    <message>
        <source>用户属性</source>
        <translation>User</translation>
    </message>
    <message>
        <source>兼属部门</source>
        <translation>Further departments</translation>
    </message>
    <message>
        <source>男</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>女</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>离职</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>任职部门</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>性别</source>
        <translation>Gender</translation>
    </message>
    <message>
        <source>帐号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>职务</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>资源目录</source>
        <translation>Personal folder</translation>
    </message>
    <message>
        <source>功能权限</source>
        <translation>Function Rights</translation>
    </message>
    <message>
        <source>新增文件夹控制</source>
        <translation>Add Folder Access</translation>
    </message>
    <message>
        <source>删除文件夹控制</source>
        <translation>Remove Folder Access</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>公共文件夹名称</source>
        <translation>Public folder</translation>
    </message>
    <message>
        <source>公共文件夹访问控制</source>
        <translation>Public Folder Access</translation>
    </message>
    <message>
        <source>最顶层</source>
        <translation>Top level</translation>
    </message>
    <message>
        <source>新增用户</source>
        <translation>New User</translation>
    </message>
    <message>
        <source>修改部门</source>
        <translation>Edit Department</translation>
    </message>
    <message>
        <source>不修改密码请留空</source>
        <translation>Leave empty to keep the password</translation>
    </message>
    <message>
        <source>修改用户信息</source>
        <translation>Edit User</translation>
    </message>
    <message>
        <source>排序必须为数字。</source>
        <translation>The sort order must be a number.</translation>
    </message>
</context>
<context>
    <name>frmWDGX</name>
    <message>
        <source>共享</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>共享给：</source>
        <translation>Share with:</translation>
    </message>
    <message>
        <source>所在部门</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>帐号(姓名)</source>
        <translation>Account (name)</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>添加用户</source>
        <translation>Add Users</translation>
    </message>
    <message>
        <source>移除用户</source>
        <translation>Remove Users</translation>
    </message>
    <message>
        <source>消息提醒</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>(消息提醒设置)</source>
        <translation>(reminder settings)</translation>
    </message>
    <message>
        <source>用户选择</source>
        <translation>Choose Users</translation>
    </message>
</context>
<context>
    <name>frmWDTX</name>
    <message>
        <source>提醒</source>
        <translation>Remind</translation>
    </message>
    <message>
        <source>在以下时间内进行提醒：</source>
        <translation>Remind at these times:</translation>
    </message>
    <message>
        <source>消息类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>消息摘要</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>提醒时间</source>
        <translation>Reminder time</translation>
    </message>
    <message>
        <source>添加提醒</source>
        <translation>Add Reminder</translation>
    </message>
    <message>
        <source>移除提醒</source>
        <translation>Remove Reminder</translation>
    </message>
</context>
<context>
    <name>frmWDXZ</name>
    <message>
        <source>公共</source>
        <translation>Public</translation>
    </message>
    <message>
        <source>添加至公共文件夹：</source>
        <translation>Add to public folders:</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>公共文件夹名称</source>
        <translation>Public folder</translation>
    </message>
    <message>
        <source>添加文件夹</source>
        <translation>Add Folders</translation>
    </message>
    <message>
        <source>移除文件夹</source>
        <translation>Remove Folders</translation>
    </message>
    <message>
        <source>消息提醒</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>(消息提醒设置)</source>
        <translation>(reminder settings)</translation>
    </message>
</context>
<context>
    <name>frmWddy</name>
    <message>
        <source>文件夹只能导入至个人文件夹。</source>
        <translation>A folder can only be imported into a personal folder.</translation>
    </message>
    <message>
        <source>文档导入</source>
        <translation>Import Documents</translation>
    </message>
    <message>
        <source>导入目录</source>
        <translation>Import into</translation>
    </message>
    <message>
        <source>存储至我的私人模板库</source>
        <translation>Store in my private templates</translation>
    </message>
    <message>
        <source>存储至公共模板库</source>
        <translation>Store in the public templates</translation>
    </message>
    <message>
        <source>存储至空白模板库</source>
        <translation>Store in the blank templates</translation>
    </message>
    <message>
        <source>类型为</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>新版本</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>附加文档</source>
        <translation>Attachment</translation>
    </message>
    <message>
        <source>导入时间</source>
        <translation>Imported</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>文件路径</source>
        <translation>File path</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>添加文档(&amp;A)</source>
        <translation>&amp;Add Documents</translation>
    </message>
    <message>
        <source>移除(&amp;M)</source>
        <translation>Re&amp;move</translation>
    </message>
    <message>
        <source>从扫描仪获取文档(&amp;S)</source>
        <translation>&amp;Scan Documents</translation>
    </message>
    <message>
        <source>开始导入(&amp;O)</source>
        <translation>Start &amp;Import</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>为 %1 导入文档</source>
        <translation>Import Documents for %1</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose Files</translation>
    </message>
    <message>
        <source>所有类型的文件</source>
        <translation>All files</translation>
    </message>
    <message numerus="yes">
        <source>本次共导入%n个文件。</source>
        <translation>
            <numerusform>%n file imported.</numerusform>
            <numerusform>%n files imported.</numerusform>
        </translation>
    </message>
    <message>
        <source>正在导入文件：</source>
        <translation>Importing: </translation>
    </message>
    <message>
        <source>文档导入完成。</source>
        <translation>Import finished.</translation>
    </message>
</context>
<context>
    <name>frmWelcome</name>
    <message>
        <source>我的应用</source>
        <translation>My Applications</translation>
    </message>
    <message>
        <source>应用首页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>用户反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>门户网页将在系统浏览器中打开。</source>
        <translation>The portal opens in the system&apos;s web browser.</translation>
    </message>
</context>
<context>
    <name>frmWriteMessage</name>
    <message>
        <source>消息提醒设置</source>
        <translation>Reminder Settings</translation>
    </message>
    <message>
        <source>即时提醒</source>
        <translation>Immediate</translation>
    </message>
    <message>
        <source>定时提醒</source>
        <translation>Scheduled</translation>
    </message>
    <message>
        <source>设定提醒时间</source>
        <translation>Reminder Time</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>提醒类型</source>
        <translation>Reminder type</translation>
    </message>
    <message>
        <source>不允许设置为即时提醒。</source>
        <translation>An immediate reminder cannot be set here.</translation>
    </message>
</context>
</TS>
